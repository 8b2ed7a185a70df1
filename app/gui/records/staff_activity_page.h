#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/records/staff_activity.h"
#include "base/util/describe.h"

class Api;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QToolButton;

// "Staff activity": the business's audit log, newest first, read-only, filtered on the device by
// staff member, action, dates and free text. Loads the whole log when it is first shown and on
// "Refresh activity"; a failed load keeps the entries shown and tells why.
class StaffActivityPage : public QWidget {
    Q_OBJECT
public:
    StaffActivityPage(std::shared_ptr<Api> api, DescribeFunction describe = describeFunction(),
                      QWidget *parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> chooseDates();

    const StaffActivity &activity() const { return m_activity; }
    bool loading() const { return m_loading; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLineEdit *searchField() const { return m_search; }
    QComboBox *staffChoice() const { return m_staff; }
    QComboBox *actionChoice() const { return m_action; }
    QPushButton *datesButton() const { return m_dates; }
    QPushButton *clearDatesButton() const { return m_clearDates; }
    QLabel *countLabel() const { return m_count; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *emptyLabel() const { return m_empty; }
    QListView *list() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    void fillChoices();

    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    StaffActivity m_activity;
    bool m_loading = true;
    bool m_loadedOnce = false;
    QString m_errorText;

    QToolButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_staff = nullptr;
    QComboBox *m_action = nullptr;
    QPushButton *m_dates = nullptr;
    QPushButton *m_clearDates = nullptr;
    QLabel *m_count = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
};
