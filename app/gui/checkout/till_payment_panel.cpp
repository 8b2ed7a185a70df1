/*
 * Builds the till's payment form and keeps it in step with the till's inputs in both directions. A
 * cashier's edit is written through editInputs() and announced with edited(); a customer goes
 * through chooseCustomer() instead, without that signal here. refresh() carries state the other
 * way, from the inputs and TillControls into the widgets, and must not set off the edit handlers
 * while it does so. Inputs sit in holder widgets, so hiding or moving one takes its label and help
 * text along. The constructor creates the holders and setDense() puts them into the grid.
 */
#include "gui/checkout/till_payment_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/checkout/checkout_till.h"
#include "gui/kit/apply_theme.h"
#include "base/util/page_label.h"
#include "gui/kit/labelled_choice.h"
#include "gui/records/searchable_record_picker.h"

namespace {

// Each string is the key of its amount in splitAmounts and m_splitFields and the argument of
// label(); the order here is the order of the fields on screen.
const QStringList kSplitMethods = {QStringLiteral("cash"), QStringLiteral("mpesa"), QStringLiteral("card"),
                                   QStringLiteral("bank")};

QLabel *helpLabel(const QString &text, QWidget *parent)
{
    auto *help = new QLabel(text, parent);
    // setDense() finds the help texts by this object name, so a label without it would stay on
    // screen in the dense arrangement.
    help->setObjectName(QStringLiteral("payment-help"));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(themeOf(parent).scheme.onSurfaceVariant.name()));
    return help;
}

// Creates an empty holder and hands its layout back through the second argument.
QWidget *group(QWidget *parent, QVBoxLayout **layout)
{
    auto *box = new QWidget(parent);
    *layout = new QVBoxLayout(box);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(3);
    return box;
}

// "Name · Owes KES 120.00": the credit customer's choice shows what each customer owes.
QString customerOwing(const Json &customer)
{
    // An empty balance reads as owing nothing: a customer named Shop A gives "Shop A · Owes KES
    // 0.00".
    QString balance = json::textAt(customer, "balance");
    if (balance.isEmpty())
        balance = QStringLiteral("0.00");
    return json::textAt(customer, "name") + QStringLiteral(" · Owes KES ") + balance;
}

QString customerName(const Json &customer)
{
    return json::textAt(customer, "name");
}

// A customer field searched in a dialog: a business may have tens of thousands of customers.
SearchableRecordPicker *customerPicker(const QString &label, SearchableRecordPicker::ItemLabel itemLabel,
                                       const QString &noCustomer, QVBoxLayout *layout, QWidget *parent)
{
    auto *picker = new SearchableRecordPicker(label, std::nullopt, CompactList(), std::move(itemLabel), {}, parent);
    RecordPickerTexts texts = RecordPickerTexts::customers();
    texts.noRecord = noCustomer;
    picker->setTexts(std::move(texts));
    layout->addWidget(picker);
    return picker;
}

QCheckBox *labelledSwitch(const QString &text, const QString &subtitle, QVBoxLayout *layout, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    box->setAccessibleDescription(subtitle);
    box->setToolTip(subtitle);
    layout->addWidget(box);
    layout->addWidget(helpLabel(subtitle, parent));
    return box;
}

}  // namespace

TillPaymentPanel::TillPaymentPanel(std::shared_ptr<CheckoutTill> till, QWidget *parent)
    : QWidget(parent), m_till(std::move(till))
{
    setObjectName(QStringLiteral("till-payment"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(16, 4, 16, 2);
    m_grid->setHorizontalSpacing(10);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    // Each call of group() below points this at the new holder's layout, so the widgets of one
    // holder must be added before the next call. addField() uses a layout pointer of its own and
    // leaves this one alone.
    QVBoxLayout *inner = nullptr;

    m_creditGroup = group(this, &inner);
    m_credit = labelledSwitch(QStringLiteral("Customer pays partly or later"),
                              QStringLiteral("Online only. A customer and credit limit are required."), inner,
                              m_creditGroup);

    m_customerGroup = group(this, &inner);
    m_customer = customerPicker(QStringLiteral("Customer / prices / prepaid / rewards"), customerName,
                                QStringLiteral("Walk-in / general prices"), inner, m_customerGroup);

    m_rewardPoints = addField(QStringLiteral("Reward points to use (optional)"),
                              QStringLiteral("Select enrolled customer. Whole points; online only. The remainder "
                                             "uses your selected payment method."),
                              &m_rewardGroup);
    // The input hints in this form only steer an on-screen keyboard. They reject nothing, so the
    // till can receive text that is not a number.
    m_rewardPoints->setInputMethodHints(Qt::ImhDigitsOnly);

    m_applyPrices = new QPushButton(QStringLiteral("Apply customer / bulk prices"), this);
    m_applyPrices->setAccessibleName(m_applyPrices->text());
    m_applyPrices->setProperty(ThemeRole::ButtonVariant, "text");

    m_creditInputs = group(this, &inner);
    m_creditCustomer = customerPicker(QStringLiteral("Customer"), customerOwing, QString(), inner, m_creditInputs);
    m_amountPaid = addField(QStringLiteral("Amount paid now (KES)"),
                            QStringLiteral("Enter 0 if the customer pays everything later."), &m_amountPaidGroup);
    m_amountPaid->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_balance = new QLabel(this);
    m_balance->setObjectName(QStringLiteral("balance-line"));
    m_balance->setStyleSheet(QStringLiteral("font-weight: 600;"));

    m_uncertain = new QLabel(QString::fromLatin1(tillText::kUncertainNote), this);
    m_uncertain->setObjectName(QStringLiteral("uncertain-note"));
    m_uncertain->setWordWrap(true);
    const AppTheme theme = themeOf(parent);
    m_uncertain->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px;")
                                   .arg(theme.scheme.errorContainer.name(), theme.scheme.onErrorContainer.name()));

    m_methodGroup = group(this, &inner);
    m_method = labelledChoice(QStringLiteral("Payment method"), inner, m_methodGroup);
    m_method->setObjectName(QStringLiteral("payment-method"));

    m_splitGroup = group(this, &inner);
    m_split = labelledSwitch(QStringLiteral("Split payment"), QStringLiteral("Use cash, M-Pesa, card or bank together."),
                             inner, m_splitGroup);

    m_splitAmounts = group(this, &inner);
    for (const QString &method : kSplitMethods) {
        const QString text = label(method) + QStringLiteral(" amount");
        auto *name = new QLabel(text, m_splitAmounts);
        auto *field = new QLineEdit(m_splitAmounts);
        field->setAccessibleName(text);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        name->setBuddy(field);
        inner->addWidget(name);
        inner->addWidget(field);
        m_splitFields.insert(method, field);
        // textEdited fires for typing but not for setText(), so refresh() can write the fields
        // without coming back here. Clearing a field stores an empty text under its method rather
        // than removing the entry.
        connect(field, &QLineEdit::textEdited, this, [this, method](const QString &typed) {
            m_till->editInputs().splitAmounts.insert(method, typed);
            Q_EMIT edited();
        });
    }

    m_mpesaPhone = addField(QStringLiteral("Customer M-Pesa phone"),
                            QStringLiteral("Internet required. The customer authorises the exact amount on their phone."),
                            &m_phoneGroup);
    m_mpesaPhone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_mpesaCode = addField(QStringLiteral("M-Pesa transaction code (optional)"),
                           QStringLiteral("Record the 10-character confirmation code. Manually recorded, not verified."),
                           &m_codeGroup);
    m_mpesaCode->setMaxLength(10);
    m_mpesaCode->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    m_cash = addField(QStringLiteral("Cash received (optional)"),
                      QStringLiteral("Change is cash received minus the cash portion due."), &m_cashGroup);
    m_cash->setObjectName(QStringLiteral("cash-received"));
    m_cash->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_change = new QLabel(this);
    m_change->setObjectName(QStringLiteral("change-line"));
    m_change->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700; color: %1;").arg(theme.scheme.primary.name()));
    // Placed by the cart panel beside the total (changeLine()), so it is never scrolled away.
    m_change->hide();

    // toggled fires for setChecked() too, not just for a click, which is why refresh() blocks this
    // switch and the split switch while it sets them.
    connect(m_credit, &QCheckBox::toggled, this, [this](bool on) {
        m_till->editInputs().setPartCredit(on);
        Q_EMIT edited();
    });
    connect(m_split, &QCheckBox::toggled, this, [this](bool on) {
        m_till->editInputs().splitPayment = on;
        Q_EMIT edited();
    });
    // activated fires only when the user picks an entry. The till gets the entry's data value and
    // not the text shown.
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        m_till->editInputs().chooseMethod(m_method->itemData(index).toString());
        Q_EMIT edited();
    });
    // Both pickers set the same customer, and refresh() shows inputs.customerId in both. An empty
    // id from a picker becomes nullopt, meaning no customer.
    const auto chooseCustomer = [this](const QString &id) {
        m_till->chooseCustomer(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    };
    m_customer->setOnChanged(chooseCustomer);
    m_creditCustomer->setOnChanged(chooseCustomer);
    // Takes a pointer to a text member of TillPaymentInputs and returns the handler that stores
    // into it, so the fields whose text needs no conversion share one body.
    const auto typedInto = [this](QString TillPaymentInputs::*field) {
        return [this, field](const QString &typed) {
            m_till->editInputs().*field = typed;
            Q_EMIT edited();
        };
    };
    connect(m_rewardPoints, &QLineEdit::textEdited, this, typedInto(&TillPaymentInputs::rewardPoints));
    connect(m_amountPaid, &QLineEdit::textEdited, this, typedInto(&TillPaymentInputs::amountPaidNow));
    connect(m_mpesaPhone, &QLineEdit::textEdited, this, typedInto(&TillPaymentInputs::mpesaPhone));
    connect(m_cash, &QLineEdit::textEdited, this, typedInto(&TillPaymentInputs::cashReceived));
    connect(m_mpesaCode, &QLineEdit::textEdited, this, [this](const QString &typed) {
        // Codes are printed in capitals; show them as they will be recorded.
        const int cursor = m_mpesaCode->cursorPosition();
        // setText() moves the cursor to the end, so the position read before it is put back.
        // Typing b between A and C leaves the cursor at 2; the text becomes ABC and the cursor
        // returns to 2 rather than 3. setText() does not emit textEdited, so the handler does not
        // call itself.
        m_mpesaCode->setText(typed.toUpper());
        m_mpesaCode->setCursorPosition(cursor);
        m_till->editInputs().mpesaCode = typed.toUpper();
        Q_EMIT edited();
    });
    connect(m_applyPrices, &QPushButton::clicked, this, &TillPaymentPanel::applyPricesRequested);
    setDense(false);
}

void TillPaymentPanel::setDense(bool dense)
{
    // m_dense starts as false, so without m_arranged the constructor's setDense(false) would
    // return here and leave the grid empty. Later calls with an unchanged value do nothing.
    if (m_arranged && dense == m_dense)
        return;
    m_arranged = true;
    m_dense = dense;
    // The span counts grid columns: m_customerGroup with column 0 and span 2 fills row 1, while
    // m_amountPaidGroup and m_balance share row 5 with a span of 1 each.
    struct Place {
        QWidget *widget;
        int row;
        int column;
        int span;
    };
    // Dense: short inputs in pairs, so the inputs of a sale stand beside the cart at 1280 × 720.
    const QList<Place> pairs = {
        {m_creditGroup, 0, 0, 1}, {m_splitGroup, 0, 1, 1},   {m_customerGroup, 1, 0, 2},
        {m_rewardGroup, 2, 0, 2}, {m_applyPrices, 3, 0, 2},  {m_creditInputs, 4, 0, 2},
        {m_amountPaidGroup, 5, 0, 1}, {m_balance, 5, 1, 1}, {m_uncertain, 6, 0, 2},
        {m_methodGroup, 7, 0, 1}, {m_cashGroup, 7, 1, 1},    {m_splitAmounts, 8, 0, 2},
        {m_phoneGroup, 9, 0, 1},  {m_codeGroup, 9, 1, 1},
    };
    // One column in the order of the inputs, each with its help text under it.
    const QList<QWidget *> column = {m_creditGroup, m_customerGroup, m_rewardGroup, m_applyPrices,
                                     m_creditInputs, m_amountPaidGroup, m_balance, m_uncertain,
                                     m_methodGroup, m_splitGroup, m_splitAmounts, m_phoneGroup,
                                     m_codeGroup, m_cashGroup};
    // Taking a widget out of the layout neither deletes nor hides it, so its visibility from the
    // last refresh() survives. This one list is walked for both arrangements, so a new input must
    // be added to both lists, or its old place in the grid would remain.
    for (QWidget *widget : column)
        m_grid->removeWidget(widget);
    if (dense) {
        for (const Place &place : pairs)
            m_grid->addWidget(place.widget, place.row, place.column, 1, place.span);
    } else {
        for (int row = 0; row < column.size(); ++row)
            m_grid->addWidget(column.at(row), row, 0, 1, 2);
    }
    m_grid->setVerticalSpacing(dense ? 3 : 10);
    // A choice or field of the whole width stands after its label rather than under it.
    for (QWidget *wide : {m_customerGroup, m_rewardGroup, m_creditInputs}) {
        // Changing the direction keeps the order of the widgets, so the label that stood on top
        // comes first in the row, followed by its field.
        if (auto *box = qobject_cast<QBoxLayout *>(wide->layout()))
            box->setDirection(dense ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }
    // The help texts stay the inputs' tool tips and accessible descriptions.
    for (QLabel *help : findChildren<QLabel *>(QStringLiteral("payment-help")))
        help->setVisible(!dense);
}

// Builds label, field and help text in a new holder. The caller gets the field as the result and
// the holder through the last argument, and needs both: refresh() enables the field but shows or
// hides the holder.
QLineEdit *TillPaymentPanel::addField(const QString &text, const QString &help, QWidget **holder)
{
    QVBoxLayout *inner = nullptr;
    *holder = group(this, &inner);
    auto *name = new QLabel(text, *holder);
    auto *field = new QLineEdit(*holder);
    field->setAccessibleName(text);
    field->setAccessibleDescription(help);
    name->setBuddy(field);
    inner->addWidget(name);
    inner->addWidget(field);
    inner->addWidget(helpLabel(help, *holder));
    field->setToolTip(help);
    return field;
}

void TillPaymentPanel::setText(QLineEdit *field, const QString &text)
{
    // Only a change from elsewhere (a reset after a sale) is written back, so the cursor stays
    // where the cashier is typing.
    if (field->text() != text)
        field->setText(text);
}

void TillPaymentPanel::fillCustomers(const CompactList &customers)
{
    if (customers.isSameAs(m_customersShown))
        return;
    m_customersShown = customers;
    m_customer->setRecords(customers);
    m_creditCustomer->setRecords(customers);
}

// Hidden widgets are filled as well as visible ones, so an input that appears again already shows
// its current value.
void TillPaymentPanel::refresh(const TillControls &controls, const CompactList &customers)
{
    fillCustomers(customers);
    const TillPaymentInputs &inputs = m_till->inputs();
    // The blockers last until refresh() returns. Without them setChecked() would run the toggled
    // handlers, which write to the inputs and emit edited() in the middle of a redraw.
    const QSignalBlocker blockCredit(m_credit);
    const QSignalBlocker blockSplit(m_split);
    const QSignalBlocker blockMethod(m_method);

    m_credit->setChecked(inputs.partCredit);
    m_credit->setEnabled(controls.partCreditEnabled);

    m_customerGroup->setVisible(controls.showCustomerChoice);
    m_customer->setValue(inputs.customerId);
    m_customer->setEnabled(controls.customerChoiceEnabled);

    m_rewardGroup->setVisible(controls.showRewardPoints);
    setText(m_rewardPoints, inputs.rewardPoints);
    m_rewardPoints->setEnabled(controls.rewardPointsEnabled);

    m_applyPrices->setVisible(controls.showApplyPrices);
    m_applyPrices->setEnabled(controls.applyPricesEnabled);

    m_creditInputs->setVisible(controls.showCreditInputs);
    m_amountPaidGroup->setVisible(controls.showCreditInputs);
    m_balance->setVisible(controls.showCreditInputs);
    m_creditCustomer->setValue(inputs.customerId);
    m_creditCustomer->setEnabled(controls.creditCustomerEnabled);
    setText(m_amountPaid, inputs.amountPaidNow);
    m_amountPaid->setEnabled(controls.inputsEnabled);
    m_balance->setText(controls.balanceLine);

    m_uncertain->setVisible(controls.showUncertainNote);

    // Compares the entries' values position by position, stopping at the first difference. The
    // choice is rebuilt only when the count, a value or the order differs: cash, card against
    // card, cash already differs at index 0.
    bool sameMethods = m_method->count() == controls.methods.size();
    for (int i = 0; sameMethods && i < m_method->count(); ++i)
        sameMethods = m_method->itemData(i).toString() == controls.methods.at(i).value;
    if (!sameMethods) {
        m_method->clear();
        for (const PaymentMethodChoice &choice : controls.methods)
            m_method->addItem(choice.label, choice.value);
    }
    // findData() gives -1 when the current method is not among the entries, and the choice then
    // shows no selection; inputs.method is left as it is.
    m_method->setCurrentIndex(m_method->findData(inputs.method));
    m_method->setEnabled(controls.inputsEnabled);

    m_split->setChecked(inputs.splitPayment);
    m_split->setEnabled(controls.splitEnabled);
    m_splitAmounts->setVisible(controls.showSplitAmounts);
    // A method without an entry in splitAmounts reads as an empty text, so amounts cleared in the
    // till's inputs also empty their fields.
    for (auto it = m_splitFields.cbegin(); it != m_splitFields.cend(); ++it) {
        setText(it.value(), inputs.splitAmounts.value(it.key()));
        it.value()->setEnabled(controls.inputsEnabled);
    }

    m_phoneGroup->setVisible(controls.showMpesaPhone);
    setText(m_mpesaPhone, inputs.mpesaPhone);
    m_mpesaPhone->setEnabled(controls.inputsEnabled);
    m_codeGroup->setVisible(controls.showMpesaCode);
    setText(m_mpesaCode, inputs.mpesaCode);
    m_mpesaCode->setEnabled(controls.inputsEnabled);
    m_cashGroup->setVisible(controls.showCashReceived);
    setText(m_cash, inputs.cashReceived);
    m_cash->setEnabled(controls.inputsEnabled);
    m_change->setVisible(controls.changeLine.has_value());
    m_change->setText(controls.changeLine.value_or(QString()));
}

QString TillPaymentPanel::changeText() const
{
    // isHidden() tells only whether this label itself is hidden, whereas isVisible() is also false
    // while a parent is not shown. The text can therefore be read before the window appears.
    return m_change->isHidden() ? QString() : m_change->text();
}

QString TillPaymentPanel::balanceText() const
{
    // A balance line that refresh() has hidden counts as empty, even though the label still holds
    // the text last set.
    return m_balance->isHidden() ? QString() : m_balance->text();
}

bool TillPaymentPanel::uncertainNoteShown() const
{
    return !m_uncertain->isHidden();
}
