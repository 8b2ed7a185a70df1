/*
 * Shows the customer the shop, the order total, the items and the tax amounts in a dialog. The
 * constructor builds the fixed labels once and ends with a first redraw(); after that the
 * display's stateChanged signal runs redraw() again. Each redraw() reads the whole state afresh,
 * rewrites the labels that depend on it and replaces the item cards, so nothing from an earlier
 * state is left over.
 */
#include "gui/customer_display/customer_display_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/customer_display/checkout_customer_display.h"

namespace {

// Plain text is forced so that markup characters in a shop or product name appear as they are,
// where the default format could render them as rich text. pointDelta is added to the label's
// default size.
QLabel *plain(QWidget *parent, int pointDelta = 0, bool bold = false)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + pointDelta);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

void setText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
}

QString textOr(const Json &state, const char *key, const QString &fallback)
{
    const QString value = json::textAt(state, key);
    return value.isEmpty() ? fallback : value;
}

}  // namespace

CustomerDisplayPage::CustomerDisplayPage(CheckoutCustomerDisplay *display, QWidget *context)
    : SheetDialog(context), m_display(display)
{
    setObjectName(QStringLiteral("customerDisplayPage"));
    setWindowTitle(QStringLiteral("Customer view"));
    auto *column = new QVBoxLayout(this);
    m_shop = plain(this, 8, true);
    m_branch = plain(this);
    column->addWidget(m_shop);
    column->addWidget(m_branch);

    auto *panel = new QFrame(this);
    panel->setStyleSheet(QStringLiteral("QFrame { background: #14213d; border-radius: 12px; } QLabel { color: white; }"));
    auto *panelColumn = new QVBoxLayout(panel);
    QLabel *heading = plain(panel);
    setText(heading, QStringLiteral("ORDER TOTAL"));
    m_total = plain(panel, 14, true);
    m_status = plain(panel);
    panelColumn->addWidget(heading);
    panelColumn->addWidget(m_total);
    panelColumn->addWidget(m_status);
    column->addWidget(panel);

    QLabel *shopping = plain(this, 2, true);
    setText(shopping, QStringLiteral("Your shopping"));
    column->addWidget(shopping);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    m_items = new QWidget(scroll);
    m_itemColumn = new QVBoxLayout(m_items);
    // This stretch stays the last entry of the column. It pushes the cards to the top, and
    // redraw() counts on it being there.
    m_itemColumn->addStretch();
    scroll->setWidget(m_items);
    column->addWidget(scroll, 1);
    m_amounts = plain(this);
    m_message = plain(this);
    column->addWidget(m_amounts);
    column->addWidget(m_message);
    QLabel *brand = plain(this, 0, true);
    setText(brand, QStringLiteral("TAVOLY POS"));
    brand->setAlignment(Qt::AlignCenter);
    column->addWidget(brand);
    auto *back = new QPushButton(QStringLiteral("Back"), this);
    column->addWidget(back, 0, Qt::AlignRight);
    connect(back, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });

    // Without a display the page still opens, and redraw() fills it from an empty state.
    if (m_display)
        connect(m_display, &CheckoutCustomerDisplay::stateChanged, this, &CustomerDisplayPage::redraw);
    resize(720, 640);
    redraw();
}

QStringList CustomerDisplayPage::texts() const
{
    // The search covers the whole widget tree, so the texts on the item cards are included; the
    // Back button is not a label and is left out.
    QStringList out;
    for (const QLabel *label : findChildren<QLabel *>())
        if (!label->text().isEmpty())
            out.append(label->text());
    return out;
}

void CustomerDisplayPage::redraw()
{
    const Json state = m_display ? m_display->state() : Json::object();
    const QString dash = QStringLiteral("—");
    setText(m_shop, textOr(state, "shop", QStringLiteral("Welcome")));
    setText(m_branch, json::textAt(state, "branch"));
    setText(m_total, textOr(state, "total", dash));
    setText(m_status, textOr(state, "status", QStringLiteral("Welcome")));
    setText(m_amounts, QStringLiteral("Before tax: ") + textOr(state, "net", dash) + QStringLiteral("     Tax: ")
                           + textOr(state, "tax", dash));
    setText(m_message, textOr(state, "message", QStringLiteral("Thank you for shopping with us.")));
    // Removes cards from the front until only the stretch is left. takeAt() hands over the layout
    // item but does not delete the card it manages, so both are deleted here; the card takes its
    // labels and inner layouts with it.
    while (m_itemColumn->count() > 1) {
        QLayoutItem *item = m_itemColumn->takeAt(0);
        delete item->widget();
        delete item;
    }
    const Json &items = json::at(state, "items");
    // The old cards are gone by now, so a state without an item array shows an empty list.
    if (!items.is_array())
        return;
    int position = 0;
    for (const Json &item : items) {
        auto *card = new QFrame(m_items);
        card->setFrameShape(QFrame::StyledPanel);
        auto *row = new QHBoxLayout(card);
        auto *left = new QVBoxLayout();
        QLabel *name = plain(card, 0, true);
        setText(name, json::textAt(item, "name"));
        QLabel *detail = plain(card);
        setText(detail, json::textAt(item, "detail"));
        left->addWidget(name);
        left->addWidget(detail);
        row->addLayout(left, 1);
        QLabel *total = plain(card, 0, true);
        setText(total, json::textAt(item, "total"));
        row->addWidget(total);
        // Inserting at 0, 1, 2 and so on keeps the order of the state and leaves the stretch after
        // the last card; addWidget() would put the cards below it.
        m_itemColumn->insertWidget(position++, card);
    }
}
