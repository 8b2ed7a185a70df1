#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "gui/records/sheet_dialog.h"

class Api;
class DiningOrderForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SearchableRecordPicker;
class Session;

// "New table / takeaway order": branch, mode, table, waiter, optional customer, the menu lines
// with their choices and instructions, and notes; it draws a DiningOrderForm. Menu items and
// customers are picked by search, so a catalogue of 100,000 products opens at once. A tap
// outside does not close it, nor does anything while the order is being sent.
class DiningCreateDialog : public SheetDialog {
    Q_OBJECT
public:
    // With load false the form reads nothing; its lists are then offered by the caller.
    DiningCreateDialog(QWidget *context, std::shared_ptr<Api> api, Session *session, bool load = true);

    DiningOrderForm &form() const { return *m_form; }
    QComboBox *branchChoice() const { return m_branch; }
    QComboBox *modeChoice() const { return m_mode; }
    QComboBox *tableChoice() const { return m_table; }
    QComboBox *waiterChoice() const { return m_waiter; }
    SearchableRecordPicker *customerPicker() const { return m_customer; }
    QPushButton *walkInButton() const { return m_walkIn; }
    QPushButton *addLineButton() const { return m_addLine; }
    QLineEdit *notesField() const { return m_notes; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *noBranchLabel() const { return m_noBranch; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *mainButton() const { return m_main; }
    // The cards of the order's lines, in order.
    const QList<QWidget *> &lineCards() const { return m_lineCards; }
    // True once the loaded lists are on screen.
    bool ready() const;

    QCoro::Task<> press();

private:
    void buildForm();
    void sync();
    void rebuildLines();
    QWidget *lineCard(int index);

    std::shared_ptr<Api> m_api;
    DiningOrderForm *m_form;
    QStackedWidget *m_stack;
    QProgressBar *m_spinner;
    QWidget *m_formView = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_noBranch = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_mode = nullptr;
    QLabel *m_tableLabel = nullptr;
    QComboBox *m_table = nullptr;
    QProgressBar *m_waitersLoading = nullptr;
    QComboBox *m_waiter = nullptr;
    SearchableRecordPicker *m_customer = nullptr;
    QPushButton *m_walkIn = nullptr;
    QVBoxLayout *m_lines = nullptr;
    QList<QWidget *> m_lineCards;
    QString m_lineShape;  // what the line cards were built for: the number of lines and their items
    QPushButton *m_addLine = nullptr;
    QLineEdit *m_notes = nullptr;
    QPushButton *m_close;
    QPushButton *m_main;
};

// Opens the dialog and answers true once the order was created.
QCoro::Task<bool> openDiningCreateDialog(QWidget *context, std::shared_ptr<Api> api, Session *session);
