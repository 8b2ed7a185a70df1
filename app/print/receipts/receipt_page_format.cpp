/*
 * Turns a paper's text into a page size with margins and, for rolls, fits the height to the
 * receipt's data. receiptDocumentFormat starts from the fixed page of receiptPageFormat, makes one
 * estimate in millimetres per item and footer row and a second one with ContentReckoning in
 * points, and keeps the larger within limits. Both estimates rest on character counts, not on font
 * metrics. A4 returns before either is made.
 */
#include "print/receipts/receipt_page_format.h"

#include <QPageSize>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "base/util/app_error.h"
#include "base/receipts/receipt_data.h"

// The match is exact and case-sensitive, so "A4" in capitals gives the 80 mm roll.
ReceiptPaper receiptPaper(const QString &text)
{
    if (text == u"58")
        return ReceiptPaper::Roll58;
    if (text == u"a4")
        return ReceiptPaper::A4;
    return ReceiptPaper::Roll80;
}

QString receiptPaperText(ReceiptPaper paper)
{
    switch (paper) {
    case ReceiptPaper::Roll58:
        return QStringLiteral("58");
    case ReceiptPaper::A4:
        return QStringLiteral("a4");
    case ReceiptPaper::Roll80:
        break;
    }
    return QStringLiteral("80");
}

QSizeF ReceiptPageFormat::sizeMm() const
{
    return size / PointsPerMm;
}

QRectF ReceiptPageFormat::contentRect() const
{
    // Margins and size are both in points here. The 80 mm roll with 4 mm margins leaves 72 mm,
    // about 204 points, of width.
    return QRectF(QPointF(0, 0), size).marginsRemoved(margins);
}

QPageLayout ReceiptPageFormat::pageLayout() const
{
    const QSizeF mm = sizeMm();
    // The size has been converted to points and back, so it is compared with a small tolerance
    // instead of for equality.
    const bool a4 = qAbs(mm.width() - 210) < 0.01 && qAbs(mm.height() - 297) < 0.01;
    // Other sizes are rounded to a thousandth of a millimetre to drop conversion noise, and
    // ExactMatch keeps Qt from swapping in a standard size that is merely close.
    const QPageSize pageSize = a4 ? QPageSize(QPageSize::A4)
                                  : QPageSize(QSizeF(qRound(mm.width() * 1000) / 1000.0,
                                                     qRound(mm.height() * 1000) / 1000.0),
                                              QPageSize::Millimeter, QString(),
                                              QPageSize::ExactMatch);
    // The page size is given in millimetres, but the margins are in points, which is the unit
    // named here.
    return QPageLayout(pageSize, QPageLayout::Portrait, margins, QPageLayout::Point);
}

ReceiptPageFormat receiptPageFormat(const QString &paper)
{
    switch (receiptPaper(paper)) {
    case ReceiptPaper::Roll58:
        return {QSizeF(58 * PointsPerMm, 297 * PointsPerMm),
                QMarginsF(3, 3, 3, 3) * PointsPerMm};
    case ReceiptPaper::A4:
        // These margins are already points, so unlike the roll margins they are not multiplied by
        // PointsPerMm.
        return {QSizeF(210 * PointsPerMm, 297 * PointsPerMm), QMarginsF(32, 28, 32, 28)};
    case ReceiptPaper::Roll80:
        break;
    }
    return {QSizeF(80 * PointsPerMm, 297 * PointsPerMm), QMarginsF(4, 4, 4, 4) * PointsPerMm};
}

namespace {

// Text rows of about chars characters that a text of n characters needs.
int rowsFor(qsizetype n, int chars)
{
    // Rounds up: 33 characters at 32 a row give (33 + 31) / 32 = 2 rows, and no characters give 0.
    // chars must be above zero.
    return int((n + chars - 1) / chars);
}

// A generous reckoning, from character counts alone, of the height the layout takes on a roll,
// in points. It counts what the per-item rule above leaves out (a business logo, every
// payment row, the optional header lines and notes), so that a short bill paid several ways
// with a logo does not spill onto a second roll page that repeats the whole header.
class ContentReckoning {
public:
    explicit ContentReckoning(ReceiptPaper paper)
        : m_paper(paper), m_base(paper == ReceiptPaper::Roll58 ? 8 : 9),
          m_width(receiptPageFormat(receiptPaperText(paper)).contentRect().width())
    {
    }

    double points(const Json &data) const
    {
        const ReceiptPageFormat page = receiptPageFormat(receiptPaperText(m_paper));
        const double b = m_base;
        double h = page.margins.top() + page.margins.bottom();
        h += header(data);
        // The item column's share of the width, less 6 points. On the 80 mm roll that is about 204
        // * 2.3 / 3.3 - 6, or 136 points, so descriptions wrap sooner than full-width text.
        const double itemWidth = m_width * 2.3 / 3.3 - 6;
        h += 12 + text(QStringLiteral("ITEM / QTY × UNIT PRICE"), itemWidth, b - 1);
        const Json &lines = json::at(data, "lines");
        // A value that is not a list adds no height here; buildReceiptPdf is what reports it.
        if (lines.is_array()) {
            for (const Json &item : lines) {
                h += 12 + line(b) + text(json::textAt(item, "description") + receiptWarrantyText(item),
                                         itemWidth, b);
            }
        }
        h += 8;
        const double row = 6 + line(b), strongRow = 6 + line(b + 2);
        h += 2 * row + (strongRow + 10);  // subtotal, tax, the banded total
        const Json &payments = json::at(data, "payments");
        if (payments.is_array()) {
            // Each payment takes a row, plus its reference text when that is not empty.
            for (const Json &payment : payments)
                h += row + text(receiptMpesaReferenceLine(payment), m_width, b);
        }
        h += row;  // amount paid
        h += json::at(data, "cash_tendered").is_null() ? 0 : row;
        h += json::at(data, "cash_change").is_null() ? 0 : strongRow;
        if (receiptPrintsLoyalty(data))
            h += text(receiptLoyaltyText(data), m_width, b - 1);
        try {
            h += receiptPrintsBalanceDue(data) ? strongRow : 0;
        } catch (const AppError &) {
            // The layout reports the unreadable balance; the page size does not need it.
        }
        if (receiptPrintsVerificationNotice(data))
            h += text(QString::fromUtf8(ReceiptVerificationNotice), m_width, b - 1);
        if (receiptFlag(json::at(data, "offline")))
            h += text(QString::fromUtf8(ReceiptOfflineNotice), m_width, b);
        h += 8;
        const QString footer = json::textAt(json::at(data, "business"), "footer");
        if (!footer.trimmed().isEmpty())
            h += text(footer, m_width, b) + 8;
        return h + 23;  // the brand logo
    }

private:
    // Line height and the widest average character of the receipt font, in ems.
    static constexpr double LineEms = 1.2;
    static constexpr double CharEms = 0.62;

    static double line(double size) { return size * LineEms; }

    // The height of a text wrapped to width, at size; nothing for an empty text.
    static double text(const QString &content, double width, double size)
    {
        if (content.isEmpty())
            return 0;
        // For 204 points at size 9 this is 204 / 5.58, so 36 characters. The lower bound of 1
        // keeps rowsFor from dividing by zero in a very narrow column.
        const int perRow = std::max(1, int(width / (size * CharEms)));
        int rows = 0;
        // A blank part between two line breaks still takes a row, which is why rowsFor's 0 is
        // raised to 1.
        for (const QString &part : content.split(u'\n'))
            rows += std::max(1, rowsFor(part.size(), perRow));
        return rows * line(size);
    }

    double header(const Json &data) const
    {
        const double b = m_base;
        const Json &business = json::at(data, "business");
        double h = 0;
        const Json &logo = json::at(business, "logo_base64");
        // The logo is not decoded here; any non-empty string reserves its height.
        if (logo.is_string() && !logo.get_ref<const std::string &>().empty())
            h += m_paper == ReceiptPaper::Roll58 ? 35 : 48;
        h += text(json::textAt(business, "name"), m_width, b + 4);
        for (const char *key : {"address", "phone", "email"})
            h += text(json::textAt(business, key).trimmed(), m_width, b);
        // The offline banner is counted whether or not the receipt is offline, which keeps the
        // estimate on the generous side.
        h += 8 + text(QStringLiteral("OFFLINE RECEIPT · PENDING SYNC"), m_width, b) + 16;
        const QString details = QStringLiteral("Receipt: %1\n%2\nBranch: %3\nCashier: %4")
                                    .arg(json::textAt(data, "receipt"), json::textAt(data, "occurred_at"),
                                         json::textAt(data, "branch"), json::textAt(data, "cashier"));
        // The customer line's height stands in for every optional header line, multiplied by how
        // many there are; a count of 0 removes it.
        h += text(details, m_width, b) + text(QStringLiteral("Customer: ") + json::textAt(data, "customer"),
                                              m_width, b) * receiptOptionalHeaderLines(data);
        return h + 8;
    }

    ReceiptPaper m_paper;
    double m_base;
    double m_width;
};

}  // namespace

ReceiptPageFormat receiptDocumentFormat(const Json &data, const QString &paper)
{
    const ReceiptPaper kind = receiptPaper(paper);
    ReceiptPageFormat format = receiptPageFormat(paper);
    if (kind == ReceiptPaper::A4)
        return format;

    // Fixed starting figures for the first estimate: characters per row, then the millimetres a
    // receipt takes before items and footer.
    const int chars = kind == ReceiptPaper::Roll58 ? 22 : 32;
    int heightMm = kind == ReceiptPaper::Roll58 ? 166 : 150;
    const Json &lines = json::at(data, "lines");
    if (lines.is_array()) {
        for (const Json &line : lines) {
            heightMm += 10;
            const QString text = json::textAt(line, "description") + receiptWarrantyText(line);
            // On the 80 mm roll, 40 characters of description and serials take 2 rows, so the item
            // adds 10 + 8 = 18 mm.
            heightMm += 4 * rowsFor(text.size(), chars);
        }
    }
    const QString footer = json::textAt(json::at(data, "business"), "footer").trimmed();
    if (!footer.isEmpty()) {
        for (const QString &row : footer.split(u'\n'))
            heightMm += 4 * rowsFor(row.size(), chars);
        heightMm += 4;
    }
    // Rounding up keeps the page at least as tall as the reckoning: 500 points are 176.4 mm and
    // become 177.
    const int reckonedMm = int(std::ceil(ContentReckoning(kind).points(data) / PointsPerMm));
    heightMm = std::max(heightMm, reckonedMm);
    // Only the height changes; width and margins stay those of the base page. One 18 mm item
    // without a footer gives 168 mm in the first estimate, which is raised to 170 unless the
    // reckoning is higher. Past 297 mm the page stops growing and the content continues on further
    // pages.
    format.size.setHeight(std::clamp(heightMm, 170, 297) * PointsPerMm);
    return format;
}
