#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "base/management/commission_edit.h"
#include "gui/kit/desk_write_dialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// "Set future commission rate" / "Record commission payout" (CommissionEdit draws it). While
// its choices load it shows only a progress bar; every input is disabled while a request is
// in flight, and nothing dismisses it then. Otherwise Escape or a click outside closes it.
class CommissionEditDialog : public DeskWriteDialog {
    Q_OBJECT
public:
    // How the dialog ended for the desk: saved, or closed after a request went out (the desk
    // reloads either way), or closed before anything was sent.
    enum class Outcome { Saved, ClosedAfterSend, Untouched };

    CommissionEditDialog(QWidget *context, CommissionEdit::Inputs inputs);

    CommissionEdit &edit() { return *m_edit; }
    QComboBox *staffChoice() const { return m_staff; }
    QComboBox *serviceChoice() const { return m_service; }
    QComboBox *basisChoice() const { return m_basis; }
    QComboBox *branchChoice() const { return m_branch; }
    QComboBox *methodChoice() const { return m_method; }
    QLineEdit *referenceInput() const { return m_reference; }
    QLineEdit *amountInput() const { return m_amount; }
    QLabel *amountLabel() const { return m_amountLabel; }
    QProgressBar *progressBar() const { return m_progress; }

    // Opens the dialog over the page, loads its choices and completes when it has closed.
    static QCoro::Task<Outcome> open(QWidget *context, CommissionEdit::Inputs inputs);

private:
    void redrawInputs();
    void fill(QComboBox *box, const Json &records, const char *idKey, const char *nameKey,
              const std::optional<QString> &current);

    CommissionEdit *m_edit;
    QProgressBar *m_progress;
    QWidget *m_inputs;
    QComboBox *m_staff = nullptr;
    QComboBox *m_service = nullptr;
    QComboBox *m_basis = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_method = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountLabel = nullptr;
};

// Test seam: called with every dialog just after it opened, so a test can fill and press it.
namespace commission_edit_seam {
void setOnOpen(std::function<void(CommissionEditDialog *)> onOpen);
}
