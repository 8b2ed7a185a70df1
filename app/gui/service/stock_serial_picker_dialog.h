#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/service/stock_serial_picker_model.h"

class Api;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The dialog in which a user ticks the serial units a stock movement takes. It loads the
// available units of one product in one branch as soon as it shows and again on every search;
// selectStockSerials (stock_serial_picker.h) opens it and waits for its answer.
class StockSerialPickerDialog : public QDialog {
    Q_OBJECT
public:
    using Answer = std::optional<QStringList>;

    StockSerialPickerDialog(std::shared_ptr<Api> api, QString branch, QString product, int quantity,
                            QString title, QWidget *parent = nullptr);
    // Answers nothing if the dialog goes away without being closed (its page was destroyed).
    ~StockSerialPickerDialog() override;

    // Called once with the answer when the dialog closes: the sorted ids after "Use selected
    // serials", nothing after "Cancel", Escape or the window's close button.
    void setOnClosed(std::function<void(Answer)> onClosed) { m_onClosed = std::move(onClosed); }

    // Loads the units for the search field's text; does nothing while a load runs. A result
    // that arrives after the dialog closed is dropped.
    QCoro::Task<> load();

    const StockSerialChoice &choice() const { return m_model.choice(); }
    QLabel *summaryLabel() const { return m_summary; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *searchButton() const { return m_searchButton; }
    QProgressBar *progressBar() const { return m_progress; }
    QLabel *errorLabel() const { return m_error; }
    QList<QCheckBox *> unitBoxes() const { return m_boxes; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *useButton() const { return m_use; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildRows();
    QWidget *unitRow(const Json &unit, QWidget *parent);
    void redraw();
    void deliver(Answer answer);

    StockSerialPickerModel m_model;
    std::function<void(Answer)> m_onClosed;
    bool m_shown = false;
    bool m_open = false;

    QLabel *m_summary = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_searchButton = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<QCheckBox *> m_boxes;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_use = nullptr;
};
