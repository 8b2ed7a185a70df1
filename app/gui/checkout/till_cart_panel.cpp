#include "gui/checkout/till_cart_panel.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/checkout/cart_line_card.h"
#include "base/checkout/checkout_till.h"
#include "base/checkout/money.h"
#include "gui/checkout/till_icons.h"
#include "gui/checkout/till_payment_panel.h"
#include "gui/kit/apply_theme.h"
#include "base/session/session.h"
#include "gui/kit/labelled_choice.h"

TillCartPanel::TillCartPanel(std::shared_ptr<CheckoutTill> till, QWidget *parent)
    : QWidget(parent), m_till(std::move(till))
{
    setObjectName(QStringLiteral("till-cart"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme theme = themeOf(parent);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("till-cart-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll, 1);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("till-cart-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(8);

    // "&&" shows one ampersand; a single one would mark a keyboard shortcut.
    m_returnables = new QPushButton(tillIcon(TillIcon::Containers, theme.scheme.primary),
                                    QStringLiteral("Containers && deposits"), content);
    m_returnables->setAccessibleName(QStringLiteral("Containers & deposits"));
    m_returnables->setProperty(ThemeRole::ButtonVariant, "outlined");
    column->addWidget(m_returnables);

    m_receiptSlot = new QWidget(content);
    m_receiptSlot->setObjectName(QStringLiteral("receipt-till-toolbar-slot"));
    auto *slotLayout = new QVBoxLayout(m_receiptSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_receiptSlot);

    auto *heading = new QLabel(QStringLiteral("Current sale"), content);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    column->addWidget(heading);

    m_documentError = new QLabel(content);
    m_documentError->setObjectName(QStringLiteral("document-error"));
    m_documentError->setWordWrap(true);
    m_documentError->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px;")
                                       .arg(theme.scheme.errorContainer.name(), theme.scheme.onErrorContainer.name()));
    m_documentError->hide();
    column->addWidget(m_documentError);

    m_branch = labelledChoice(QStringLiteral("Branch"), column, content);
    m_device = labelledChoice(QStringLiteral("Till device"), column, content);

    m_openShift = new QPushButton(tillIcon(TillIcon::OpenShift, theme.scheme.onPrimary), QStringLiteral("Open shift"),
                                  content);
    m_openShift->setAccessibleName(m_openShift->text());
    column->addWidget(m_openShift);

    m_emptyCart = new QLabel(QStringLiteral("The cart is empty. Scan, search or tap a product to add it."), content);
    m_emptyCart->setWordWrap(true);
    m_emptyCart->setStyleSheet(QStringLiteral("color: %1; padding: 12px 0px;").arg(theme.scheme.onSurfaceVariant.name()));
    column->addWidget(m_emptyCart);
    m_lines = new QWidget(content);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(6);
    column->addWidget(m_lines);

    auto *divider = new QFrame(content);
    setThemeRole(divider, ThemeRole::Divider);
    column->addWidget(divider);
    m_payment = new TillPaymentPanel(m_till, content);
    column->addWidget(m_payment);
    column->addStretch(1);
    scroll->setWidget(content);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("till-cart-footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#till-cart-footer { border-top: 1px solid %1; }").arg(theme.divider.name()));
    auto *bottom = new QVBoxLayout(footer);
    bottom->setContentsMargins(16, 8, 16, 10);
    bottom->setSpacing(4);
    m_total = new QLabel(footer);
    m_total->setObjectName(QStringLiteral("total-line"));
    m_total->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 700;"));
    bottom->addWidget(m_total);
    m_tax = new QLabel(footer);
    m_tax->setObjectName(QStringLiteral("tax-line"));
    m_tax->setWordWrap(true);
    m_tax->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    bottom->addWidget(m_tax);
    m_complete = new QPushButton(tillIcon(TillIcon::Complete, theme.scheme.onPrimary), QStringLiteral("Complete sale"),
                                 footer);
    m_complete->setObjectName(QStringLiteral("complete-sale"));
    m_complete->setAccessibleName(m_complete->text());
    m_complete->setToolTip(QStringLiteral("F8"));
    m_complete->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; min-height: 30px;"));
    bottom->addWidget(m_complete);
    m_security = new QLabel(footer);
    m_security->setObjectName(QStringLiteral("security-line"));
    m_security->setWordWrap(true);
    bottom->addWidget(m_security);
    auto *note = new QLabel(QString::fromLatin1(tillText::kManualNote), footer);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
    bottom->addWidget(note);
    outer->addWidget(footer);
    setBordered(false);

    connect(m_returnables, &QPushButton::clicked, this, &TillCartPanel::returnablesRequested);
    connect(m_openShift, &QPushButton::clicked, this, &TillCartPanel::openShiftRequested);
    connect(m_complete, &QPushButton::clicked, this, &TillCartPanel::completeRequested);
    connect(m_payment, &TillPaymentPanel::applyPricesRequested, this, &TillCartPanel::applyPricesRequested);
    connect(m_payment, &TillPaymentPanel::edited, this, &TillCartPanel::inputsEdited);
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        const QString id = m_branch->itemData(index).toString();
        m_till->chooseBranch(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    connect(m_device, &QComboBox::activated, this, [this](int index) {
        const QString id = m_device->itemData(index).toString();
        m_till->chooseDevice(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
}

void TillCartPanel::setBordered(bool bordered)
{
    // Denser fields than the forms elsewhere: the sale should fit beside the catalogue.
    QString rules = QStringLiteral("QLineEdit { padding: 7px 10px; border-radius: 8px; }"
                                   " QComboBox { min-height: 26px; }");
    if (bordered)
        rules += QStringLiteral(" #till-cart { border-left: 1px solid %1; }").arg(themeOf(this).divider.name());
    setStyleSheet(rules);
}

void TillCartPanel::fillChoice(QComboBox *choice, const Json &records, const std::optional<QString> &current)
{
    const QSignalBlocker blocker(choice);
    bool same = choice->count() == int(records.size());
    for (int i = 0; same && i < choice->count(); ++i) {
        same = choice->itemData(i).toString() == json::textAt(records[std::size_t(i)], "id")
            && choice->itemText(i) == json::textAt(records[std::size_t(i)], "name");
    }
    if (!same) {
        choice->clear();
        for (const Json &record : records)
            choice->addItem(json::textAt(record, "name"), json::textAt(record, "id"));
    }
    choice->setCurrentIndex(current ? choice->findData(*current) : -1);
}

void TillCartPanel::rebuildLines(const TillControls &controls)
{
    for (CartLineCard *card : std::as_const(m_cards)) {
        // The card may be the sender of the click that brought us here.
        card->hide();
        m_linesLayout->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    for (const CartEntry &entry : m_till->cart()) {
        CartLineCard::Options options;
        options.editable = controls.lineEditsEnabled;
        options.offersStaff = controls.staffChoiceOffered && m_till->earnsCommission(entry.productId);
        options.staffEnabled = controls.staffChoiceEnabled;
        auto *card = new CartLineCard(entry.productId, entry.line, options, m_lines);
        m_linesLayout->addWidget(card);
        card->show();
        connect(card, &CartLineCard::editRequested, this, &TillCartPanel::editLineRequested);
        connect(card, &CartLineCard::staffRequested, this, &TillCartPanel::staffRequested);
        connect(card, &CartLineCard::removeRequested, this, [this](const QString &productId) {
            m_till->remove(productId);
        });
        m_cards.append(card);
    }
}

void TillCartPanel::refresh(const TillControls &controls)
{
    const Session *session = m_till->session();
    if (!session)
        return;
    // Whatever sits in the receipt toolbar's place is usable only while the till is not locked.
    m_receiptSlot->setEnabled(!controls.locked);
    m_returnables->setVisible(controls.showReturnables);
    m_returnables->setEnabled(controls.choicesEnabled);
    m_documentError->setVisible(m_till->documentError().has_value());
    m_documentError->setText(m_till->documentError().value_or(QString()));
    fillChoice(m_branch, session->branches(), session->branch());
    fillChoice(m_device, session->devices(), session->device());
    m_branch->setEnabled(controls.choicesEnabled);
    m_device->setEnabled(controls.choicesEnabled);
    m_openShift->setVisible(controls.showOpenShift);

    rebuildLines(controls);
    m_emptyCart->setVisible(m_till->cart().isEmpty() && !m_till->documentError());
    m_total->setText(controls.totalLine);
    // The split of the total into its amount before tax and the tax; a tax rate that cannot be
    // taken out of a price is reported instead of guessed.
    try {
        const money::LineAmounts totals = m_till->cart().totals();
        m_tax->setText(QStringLiteral("Before tax KES %1 · Tax KES %2")
                           .arg(money::amountText(totals.net), money::amountText(totals.tax)));
    } catch (const AppError &error) {
        m_tax->setText(error.text());
    }
    m_tax->setVisible(!m_till->cart().isEmpty());
    m_security->setVisible(controls.securityLine.has_value());
    m_security->setText(controls.securityLine.value_or(QString()));

    m_payment->refresh(controls, session->customers());
    m_complete->setText(controls.completeText);
    m_complete->setAccessibleName(controls.completeText);
    m_complete->setEnabled(controls.completeEnabled);
}

QString TillCartPanel::totalText() const
{
    return m_total->text();
}

QString TillCartPanel::taxText() const
{
    return m_tax->isHidden() ? QString() : m_tax->text();
}

QString TillCartPanel::securityText() const
{
    return m_security->isHidden() ? QString() : m_security->text();
}

QString TillCartPanel::documentErrorText() const
{
    return m_documentError->isHidden() ? QString() : m_documentError->text();
}
