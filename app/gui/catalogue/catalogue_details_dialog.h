#pragma once

#include <QHash>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/catalogue/catalogue_fields.h"
#include "gui/records/sheet_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// "<item> specifications": one input per active field, a read-only line per archived one. The
// first save freezes the values; "Retry save" resends them; "Reload saved values" gives the
// inputs back with what is stored once it succeeds.
//
// A choice field whose stored value is not among its choices shows that value as an extra
// entry and sends it back unchanged unless another entry is picked.
class CatalogueDetailsDialog : public SheetDialog {
    Q_OBJECT
public:
    CatalogueDetailsDialog(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe);

    CatalogueDetails *details() const { return m_details; }
    QLineEdit *textInput(const QString &fieldId) const { return m_texts.value(fieldId); }
    QComboBox *choiceInput(const QString &fieldId) const { return m_choices.value(fieldId); }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *reloadButton() const { return m_reload; }
    QLabel *errorLabel() const { return m_error; }

    QCoro::Task<> save();

    // Opens the dialog over the context (a tap outside does not close it); completes once closed.
    static QCoro::Task<> show(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe);

private:
    void rebuildRows();
    void refresh();

    CatalogueDetails *m_details;
    QVBoxLayout *m_rows;
    QProgressBar *m_progress;
    QLabel *m_empty;
    QLabel *m_error;
    QPushButton *m_close;
    QPushButton *m_reload;
    QPushButton *m_save;
    QHash<QString, QLineEdit *> m_texts;
    QHash<QString, QComboBox *> m_choices;
};
