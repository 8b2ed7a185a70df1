/*
 * Turns a sales record into a receipt request when the button is pressed. The button keeps the
 * sale and the user's id, and openReceipt builds a new request from them for openCheckoutReceipt.
 */
#include "gui/receipts/receipt_actions.h"

#include "gui/kit/apply_theme.h"
#include "gui/receipts/checkout_receipts.h"
#include "print/receipts/receipt_glyph.h"

ReceiptActions::ReceiptActions(std::shared_ptr<Api> api, Json sale, QString userId, QWidget *parent)
    : QPushButton(QStringLiteral("Print / share receipt"), parent),
      m_api(std::move(api)),
      m_sale(std::move(sale)),
      m_userId(std::move(userId))
{
    setAccessibleName(text());
    setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    setIcon(receiptGlyphIcon(ReceiptGlyph::Receipt, themeOf(parent).scheme.primary));
    connect(this, &QPushButton::clicked, this, [this] { openReceipt(); });
}

QCoro::Task<> ReceiptActions::openReceipt()
{
    ReceiptRequest request;
    // A sale without an id leaves saleId at its default instead of setting an empty one.
    if (const QString id = json::textAt(m_sale, "id"); !id.isEmpty())
        request.saleId = id;
    request.userId = m_userId;
    QCoro::Task<> opening = openCheckoutReceipt(this, m_api, std::move(request));
    co_await std::move(opening);
}
