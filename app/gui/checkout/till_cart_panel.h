#pragma once

#include <QList>
#include <QWidget>

#include <memory>

#include "base/checkout/till_controls.h"

class CartLineCard;
class CheckoutTill;
class FittingScrollArea;
class QComboBox;
class QScrollArea;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TillPaymentPanel;

// The sale side of the till: a header with containers and deposits, the place of the receipt
// toolbar, branch, till device and shift; the cart lines, scrolling on their own; the customer
// and payment inputs; and under them, always in view however long the sale, the total with its
// tax, the change and "Complete sale".
class TillCartPanel : public QWidget {
    Q_OBJECT
public:
    TillCartPanel(std::shared_ptr<CheckoutTill> till, QWidget *parent);

    void refresh(const TillControls &controls);
    // Back to the first line and the first payment input, as a new sale starts.
    void scrollToTop();
    // Beside the catalogue the panel has a line on its left.
    void setBordered(bool bordered);

    // The receipt toolbar (last receipt, receipt settings) is placed here.
    QWidget *receiptToolbarSlot() const { return m_receiptSlot; }
    TillPaymentPanel *payment() const { return m_payment; }
    QComboBox *branchChoice() const { return m_branch; }
    QComboBox *deviceChoice() const { return m_device; }
    QPushButton *openShiftButton() const { return m_openShift; }
    QPushButton *completeButton() const { return m_complete; }
    QPushButton *returnablesButton() const { return m_returnables; }
    QList<CartLineCard *> lineCards() const { return m_cards; }
    QString totalText() const;
    QString taxText() const;
    QString securityText() const;
    QString documentErrorText() const;

Q_SIGNALS:
    void returnablesRequested();
    void openShiftRequested();
    void editLineRequested(const QString &productId);
    void staffRequested(const QString &productId);
    void applyPricesRequested();
    void completeRequested();
    void inputsEdited();

private:
    void fillChoice(QComboBox *choice, const Json &records, const std::optional<QString> &current);
    void rebuildLines(const TillControls &controls);

    std::shared_ptr<CheckoutTill> m_till;
    QPushButton *m_returnables = nullptr;
    QWidget *m_receiptSlot = nullptr;
    QLabel *m_documentError = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_device = nullptr;
    QPushButton *m_openShift = nullptr;
    QLabel *m_emptyCart = nullptr;
    QScrollArea *m_linesScroll = nullptr;
    FittingScrollArea *m_paymentScroll = nullptr;
    bool m_followEnd = false;  // a line was just added: keep the last line in view
    QWidget *m_lines = nullptr;
    QVBoxLayout *m_linesLayout = nullptr;
    QList<CartLineCard *> m_cards;
    QLabel *m_total = nullptr;
    QLabel *m_tax = nullptr;
    QLabel *m_security = nullptr;
    TillPaymentPanel *m_payment = nullptr;
    QPushButton *m_complete = nullptr;
};
