#pragma once

#include <QMap>
#include <QWidget>

#include <memory>

#include "base/util/compact_list.h"
#include "base/checkout/till_controls.h"
#include "base/util/json.h"

class CheckoutTill;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SearchableRecordPicker;

// The till's customer and payment inputs: credit, the customer, reward points, approved prices,
// the payment method, split amounts, the M-Pesa code or phone, the cash received with the
// change. What the cashier types goes straight into the till's inputs; refresh() draws the
// controls the till's rules allow.
class TillPaymentPanel : public QWidget {
    Q_OBJECT
public:
    TillPaymentPanel(std::shared_ptr<CheckoutTill> till, QWidget *parent);

    void refresh(const TillControls &controls, const CompactList &customers);
    // Dense beside the catalogue: short inputs in pairs and the help texts only as tool tips
    // and accessible descriptions. Otherwise one column with each help text under its input.
    void setDense(bool dense);

    // For tests and keyboard users: the controls by what they show.
    QCheckBox *creditSwitch() const { return m_credit; }
    QCheckBox *splitSwitch() const { return m_split; }
    QComboBox *methodChoice() const { return m_method; }
    SearchableRecordPicker *customerChoice() const { return m_customer; }
    SearchableRecordPicker *creditCustomerChoice() const { return m_creditCustomer; }
    QLineEdit *cashReceivedField() const { return m_cash; }
    // The change line, which the panel fills but its holder places (under the total).
    QLabel *changeLine() const { return m_change; }
    QLineEdit *amountPaidField() const { return m_amountPaid; }
    QLineEdit *mpesaCodeField() const { return m_mpesaCode; }
    QLineEdit *mpesaPhoneField() const { return m_mpesaPhone; }
    QLineEdit *rewardPointsField() const { return m_rewardPoints; }
    QLineEdit *splitField(const QString &method) const { return m_splitFields.value(method); }
    QPushButton *applyPricesButton() const { return m_applyPrices; }
    QString changeText() const;
    QString balanceText() const;
    bool uncertainNoteShown() const;

Q_SIGNALS:
    // The cashier changed an input; the till redraws what depends on it.
    void edited();
    void applyPricesRequested();

private:
    QLineEdit *addField(const QString &label, const QString &help, QWidget **group);
    void fillCustomers(const CompactList &customers);
    void setText(QLineEdit *field, const QString &text);

    std::shared_ptr<CheckoutTill> m_till;
    QGridLayout *m_grid = nullptr;
    QWidget *m_methodGroup = nullptr;
    bool m_dense = false;
    bool m_arranged = false;
    // The list the pickers show; they are filled again only for another list.
    CompactList m_customersShown;
    QCheckBox *m_credit = nullptr;
    QWidget *m_creditGroup = nullptr;
    QWidget *m_customerGroup = nullptr;
    SearchableRecordPicker *m_customer = nullptr;
    QWidget *m_rewardGroup = nullptr;
    QLineEdit *m_rewardPoints = nullptr;
    QPushButton *m_applyPrices = nullptr;
    QWidget *m_creditInputs = nullptr;
    SearchableRecordPicker *m_creditCustomer = nullptr;
    QWidget *m_amountPaidGroup = nullptr;
    QLineEdit *m_amountPaid = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_uncertain = nullptr;
    QComboBox *m_method = nullptr;
    QCheckBox *m_split = nullptr;
    QWidget *m_splitGroup = nullptr;
    QWidget *m_splitAmounts = nullptr;
    QMap<QString, QLineEdit *> m_splitFields;
    QWidget *m_phoneGroup = nullptr;
    QLineEdit *m_mpesaPhone = nullptr;
    QWidget *m_codeGroup = nullptr;
    QLineEdit *m_mpesaCode = nullptr;
    QWidget *m_cashGroup = nullptr;
    QLineEdit *m_cash = nullptr;
    QLabel *m_change = nullptr;
};
