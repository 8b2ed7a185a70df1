#include "gui/checkout/till_cart_panel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/checkout/cart_line_card.h"
#include "base/checkout/checkout_till.h"
#include "base/checkout/money.h"
#include "gui/checkout/till_icons.h"
#include "gui/checkout/till_payment_panel.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/fitting_scroll_area.h"
#include "gui/kit/flow_layout.h"
#include "base/session/session.h"
#include "gui/kit/labelled_choice.h"

TillCartPanel::TillCartPanel(std::shared_ptr<CheckoutTill> till, QWidget *parent)
    : QWidget(parent), m_till(std::move(till))
{
    setObjectName(QStringLiteral("till-cart"));
    setAttribute(Qt::WA_StyledBackground);
    const AppTheme theme = themeOf(parent);
    // Three parts in one column: the sale's header (branch, device, shift), the cart lines,
    // which take the height that is left and scroll on their own, and the payment inputs with,
    // under them and always in view, the total, the change and "Complete sale". At 1280 × 720
    // six lines, the payment inputs and the change stand in view together.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("till-cart-header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(16, 6, 16, 4);
    column->setSpacing(4);
    // The heading, the receipt toolbar and containers and deposits share a row while they fit.
    auto *titleRow = new FlowLayout(nullptr, 6);
    auto *heading = new QLabel(QStringLiteral("Current sale"), header);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    titleRow->addWidget(heading);
    // "&&" shows one ampersand; a single one would mark a keyboard shortcut.
    m_returnables = new QPushButton(tillIcon(TillIcon::Containers, theme.scheme.primary),
                                    QStringLiteral("Containers && deposits"), header);
    m_returnables->setAccessibleName(QStringLiteral("Containers & deposits"));
    m_returnables->setProperty(ThemeRole::ButtonVariant, "text");
    titleRow->addWidget(m_returnables);
    m_receiptSlot = new QWidget(header);
    m_receiptSlot->setObjectName(QStringLiteral("receipt-till-toolbar-slot"));
    auto *slotLayout = new QVBoxLayout(m_receiptSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_receiptSlot);
    column->addLayout(titleRow);

    m_documentError = new QLabel(header);
    m_documentError->setObjectName(QStringLiteral("document-error"));
    m_documentError->setWordWrap(true);
    m_documentError->setTextFormat(Qt::PlainText);
    m_documentError->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 8px;")
                                       .arg(theme.scheme.errorContainer.name(), theme.scheme.onErrorContainer.name()));
    m_documentError->hide();
    column->addWidget(m_documentError);

    // Branch and till device side by side, each after its label.
    auto *choices = new QHBoxLayout();
    choices->setSpacing(6);
    m_branch = labelledChoice(QStringLiteral("Branch"), choices, header);
    choices->addSpacing(6);
    m_device = labelledChoice(QStringLiteral("Till device"), choices, header);
    // Side by side, each keeps room for six characters only.
    for (QComboBox *choice : {m_branch, m_device})
        choice->setMinimumContentsLength(6);
    column->addLayout(choices);

    m_openShift = new QPushButton(tillIcon(TillIcon::OpenShift, theme.scheme.onPrimary), QStringLiteral("Open shift"),
                                  header);
    m_openShift->setAccessibleName(m_openShift->text());
    column->addWidget(m_openShift);
    outer->addWidget(header);

    m_linesScroll = new QScrollArea(this);
    m_linesScroll->setObjectName(QStringLiteral("till-cart-scroll"));
    m_linesScroll->setWidgetResizable(true);
    m_linesScroll->setFrameShape(QFrame::NoFrame);
    m_linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two lines at the least: a short window scrolls the payment inputs before the lines.
    m_linesScroll->setMinimumHeight(110);
    auto *content = new QWidget(m_linesScroll);
    content->setObjectName(QStringLiteral("till-cart-content"));
    auto *linesColumn = new QVBoxLayout(content);
    linesColumn->setContentsMargins(16, 2, 16, 2);
    linesColumn->setSpacing(0);
    m_emptyCart = new QLabel(QStringLiteral("The cart is empty. Scan, search or tap a product to add it."), content);
    m_emptyCart->setWordWrap(true);
    m_emptyCart->setStyleSheet(QStringLiteral("color: %1; padding: 12px 0px;").arg(theme.scheme.onSurfaceVariant.name()));
    linesColumn->addWidget(m_emptyCart);
    m_lines = new QWidget(content);
    m_linesLayout = new QVBoxLayout(m_lines);
    m_linesLayout->setContentsMargins(0, 0, 0, 0);
    m_linesLayout->setSpacing(3);
    linesColumn->addWidget(m_lines);
    linesColumn->addStretch(1);
    m_linesScroll->setWidget(content);
    connect(m_linesScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_followEnd)
            m_linesScroll->verticalScrollBar()->setValue(maximum);
    });
    outer->addWidget(m_linesScroll, 1);

    auto *divider = new QFrame(this);
    setThemeRole(divider, ThemeRole::Divider);
    outer->addWidget(divider);
    m_paymentScroll = new FittingScrollArea(this);
    m_paymentScroll->setObjectName(QStringLiteral("till-payment-scroll"));
    m_payment = new TillPaymentPanel(m_till, m_paymentScroll);
    m_paymentScroll->setWidget(m_payment);
    outer->addWidget(m_paymentScroll);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("till-cart-footer"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(QStringLiteral("#till-cart-footer { border-top: 1px solid %1; }").arg(theme.divider.name()));
    auto *bottom = new QVBoxLayout(footer);
    bottom->setContentsMargins(16, 4, 16, 6);
    bottom->setSpacing(2);
    // The total and the change share a row while they fit.
    auto *totalRow = new FlowLayout(nullptr, 12);
    m_total = new QLabel(footer);
    m_total->setObjectName(QStringLiteral("total-line"));
    m_total->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
    totalRow->addWidget(m_total);
    totalRow->addWidget(m_payment->changeLine());
    bottom->addLayout(totalRow);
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
    m_complete->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700; min-height: 24px; padding: 4px 12px;"));
    bottom->addWidget(m_complete);
    m_security = new QLabel(footer);
    m_security->setObjectName(QStringLiteral("security-line"));
    m_security->setWordWrap(true);
    bottom->addWidget(m_security);
    auto *note = new QLabel(QString::fromLatin1(tillText::kManualNote), footer);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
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
    QString rules = QStringLiteral("QLineEdit { padding: 4px 10px; border-radius: 8px; }"
                                   " #receipt-till-toolbar-slot QPushButton, #till-cart-header QPushButton"
                                   " { min-height: 20px; padding: 2px 6px; }"
                                   " QComboBox { min-height: 26px; }");
    if (bordered)
        rules += QStringLiteral(" #till-cart { border-left: 1px solid %1; }").arg(themeOf(this).divider.name());
    setStyleSheet(rules);
    // Beside the catalogue the payment inputs are dense; on their own tab they have the room.
    m_payment->setDense(bordered);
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

void TillCartPanel::scrollToTop()
{
    m_linesScroll->verticalScrollBar()->setValue(0);
    m_paymentScroll->verticalScrollBar()->setValue(0);
}

void TillCartPanel::rebuildLines(const TillControls &controls)
{
    QSet<QString> before;
    for (const CartLineCard *card : std::as_const(m_cards))
        before.insert(card->productId());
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
    // A line just added comes into view, however long the sale. Lines keep the cart's order, so
    // a new one is the last: the lines follow their end until they are laid out anew.
    for (const CartLineCard *card : std::as_const(m_cards)) {
        if (!before.isEmpty() && !before.contains(card->productId()))
            m_followEnd = true;
    }
    if (m_followEnd) {
        QScrollBar *bar = m_linesScroll->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTimer::singleShot(0, this, [this] {
            // The new cards are laid out first, so the end is where the last line stands.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QScrollBar *lines = m_linesScroll->verticalScrollBar();
            lines->setValue(lines->maximum());
            m_followEnd = false;
        });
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
