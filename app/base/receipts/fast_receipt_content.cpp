/*
 * Flattens a receipt data map into rows in display order: the business heading, the items, the
 * total, the payments and the closing rows. The order of the append calls is the layout, so moving
 * one moves the row on screen. Amounts are joined as text instead of being parsed into decimals,
 * and list entries that are not objects are passed over.
 */
#include "base/receipts/fast_receipt_content.h"

#include "base/receipts/receipt_data.h"

namespace {

using Kind = FastReceiptRow::Kind;

QString itemName(const Json &line)
{
    // The order of the keys is the preference: a line with both texts shows its description, and
    // "Item" appears only when both are empty.
    for (const char *key : {"description", "name"}) {
        const QString text = json::textAt(line, key);
        if (!text.isEmpty())
            return text;
    }
    return QStringLiteral("Item");
}

QString money(const QString &currency, const Json &object, const char *key)
{
    return currency + u' ' + json::textAt(object, key);
}

void addLogo(QList<FastReceiptRow> &rows, const Json &profile)
{
    const Json &logo = json::at(profile, "logo_base64");
    if (!logo.is_string() || json::text(logo).isEmpty())
        return;
    // Strict decoding makes one illegal character reject the whole logo; the default mode would
    // skip it and yield damaged image bytes.
    const auto decoded = QByteArray::fromBase64Encoding(json::text(logo).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
        rows.append({Kind::BusinessLogo, QString(), *decoded});
}

}  // namespace

QList<FastReceiptRow> fastReceiptRows(const Json &data)
{
    const Json &profile = json::at(data, "business");
    const QString currency = receiptCurrency(data);
    QList<FastReceiptRow> rows;

    addLogo(rows, profile);
    rows.append({Kind::BusinessName, json::textAt(profile, "name"), {}});
    if (const QString address = json::textAt(profile, "address"); !address.isEmpty())
        rows.append({Kind::Address, address, {}});
    rows.append({Kind::Reference, QStringLiteral("Receipt ") + json::textAt(data, "receipt"), {}});
    rows.append({Kind::BranchAndCashier,
                 json::textAt(data, "branch") + QStringLiteral(" · ") + json::textAt(data, "cashier"), {}});
    rows.append({Kind::Divider, QString(), {}});

    const Json &lines = json::at(data, "lines");
    // When lines is not an array, the loop runs over an empty one, so the dividers and the total
    // still appear.
    for (const Json &line : lines.is_array() ? lines : Json::array()) {
        if (!line.is_object())
            continue;
        rows.append({Kind::ItemName, itemName(line), {}});
        // Quantity 2, unit price 150.00 and total 300.00 in KES give "2 × KES 150.00 = KES
        // 300.00"; the total is read from the line, not multiplied here.
        rows.append({Kind::ItemDetail,
                     json::textAt(line, "quantity") + QStringLiteral(" × ") + money(currency, line, "unit_price")
                         + QStringLiteral(" = ") + money(currency, line, "total"),
                     {}});
    }
    rows.append({Kind::Divider, QString(), {}});
    rows.append({Kind::Total, QStringLiteral("TOTAL: ") + money(currency, data, "total"), {}});

    const Json &payments = json::at(data, "payments");
    for (const Json &payment : payments.is_array() ? payments : Json::array()) {
        if (!payment.is_object())
            continue;
        QString text = json::textAt(payment, "method") + QStringLiteral(": ") + money(currency, payment, "amount");
        if (const QString reference = json::textAt(payment, "reference"); !reference.isEmpty())
            text += QStringLiteral(" · ") + reference;
        rows.append({Kind::Payment, text, {}});
    }
    // The test is for null, not for zero, so a change of "0.00" still gets its row.
    if (!json::at(data, "cash_change").is_null())
        rows.append({Kind::Change, QStringLiteral("Change: ") + money(currency, data, "cash_change"), {}});
    if (const QString footer = json::textAt(profile, "footer"); !footer.isEmpty())
        rows.append({Kind::Footer, footer, {}});
    rows.append({Kind::BrandLogo, QString(), {}});
    return rows;
}
