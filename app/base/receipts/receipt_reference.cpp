/*
 * Encodes the bytes of a hexadecimal sale id as unpadded Base32 behind "TV-". Hyphens are dropped
 * first, then each pair of digits enters a small bit buffer that gives out five bits at a time.
 */
#include "base/receipts/receipt_reference.h"

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

ReceiptReferenceError badId(const QString &saleId)
{
    return ReceiptReferenceError(
        QStringLiteral("The sale id \"%1\" cannot name a receipt.").arg(saleId));
}

}  // namespace

QString receiptReference(const QString &saleId)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    QString digits = saleId;
    digits.remove(u'-');
    if (digits.size() % 2 != 0)
        throw badId(saleId);

    QString result = QStringLiteral("TV-");
    // Three for the prefix plus the bits divided by five, rounded up: 16 bytes need 26 characters,
    // so 29 in all.
    result.reserve(3 + (digits.size() / 2 * 8 + 4) / 5);
    quint32 buffer = 0;  // never holds more than 12 bits: 4 pending plus one new byte
    int pending = 0;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int high = hexValue(digits[i]);
        const int low = hexValue(digits[i + 1]);
        // Must come before the shift below, since -1 would set every bit of the buffer.
        if (high < 0 || low < 0)
            throw badId(saleId);
        buffer = (buffer << 8) | quint32(high << 4 | low);
        pending += 8;
        while (pending >= 5) {
            pending -= 5;
            result.append(QLatin1Char(alphabet[(buffer >> pending) & 0x1f]));
        }
        // Keeps only the bits not yet written. For "ff", the top five bits give "7" and the value
        // 7 remains in three bits.
        buffer &= (1u << pending) - 1;
    }
    // Pads the leftover bits with zeros on the right: 7 in three bits becomes 28, which is "4", so
    // "ff" ends as "TV-74".
    if (pending > 0)
        result.append(QLatin1Char(alphabet[(buffer << (5 - pending)) & 0x1f]));
    return result;
}
