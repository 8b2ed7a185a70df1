#pragma once

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/rentals/rental_settlement.h"
#include "gui/records/sheet_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Settle returned hire": the fees and the security held, and how much of that security pays this
// bill. "Open checkout" closes it with an amount within the balance and the bill total; anything
// else keeps it open with its error. Nothing is posted: the rest is collected at the till.
// "Close" and a tap outside end it without a hand-over.
class RentalSettleDialog : public SheetDialog {
    Q_OBJECT
public:
    RentalSettleDialog(QWidget *page, rental_settlement::SettleFigures figures);

    // The security to apply, or nothing when closed; the dialog is deleted afterwards.
    QCoro::Task<std::optional<Decimal>> ask();

    QLineEdit *securityField() const { return m_security; }
    QPushButton *checkoutButton() const { return m_checkout; }
    QLabel *errorLabel() const { return m_error; }

private:
    void openCheckout();

    rental_settlement::SettleFigures m_figures;
    std::optional<Decimal> m_accepted;
    QLineEdit *m_security = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_checkout = nullptr;
};
