/*
 * Lays a receipt's data map out as a PDF in memory. buildReceiptPdf() checks the map's shape,
 * finds fonts and page format, and has ReceiptDocument turn the map into four groups of blocks:
 * header, table header, table rows and what follows the table. ReceiptPdfFlow then receives them
 * in that order. The blocks are measured against the PDF writer, so their sizes are in its 720 dpi
 * units, while the code states sizes in points and converts them with pt(). A line or payment that
 * is not an object throws while the blocks are built, before painting begins.
 */
#include "print/receipts/receipt_document.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>

#include "base/util/app_error.h"
#include "base/util/decimal.h"
#include "base/receipts/receipt_data.h"
#include "print/receipts/receipt_fonts.h"
#include "print/receipts/receipt_page_format.h"
#include "print/receipts/receipt_pdf_flow.h"
#include "base/receipts/receipt_sale_time.h"

namespace {

// Device units per PDF point; 720 dpi keeps text metrics precise.
constexpr int WriterDpi = 720;

const QColor BandGrey(238, 238, 238);
const QColor TableRuleGrey(224, 224, 224);

ReceiptFontFamilies fontsFor(const ReceiptAssets &assets)
{
    if (auto families = registeredReceiptFonts(assets.regular, assets.bold))
        return *families;
    // New fonts are registered on the application's own thread only. A call from another thread,
    // or without an application, throws until the families are registered, after which the lookup
    // above succeeds on other threads too.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        throw AppError(QStringLiteral("The receipt fonts are not ready yet. Try again."));
    return registerReceiptFonts(assets.regular, assets.bold);
}

// Builds the header and body blocks of one receipt from its data map.
class ReceiptDocument {
public:
    // Builds all blocks during construction, so an error in the data shows up here and not while
    // pages are drawn. The map is kept by reference and the device as a bare pointer, so both must
    // outlive the document.
    ReceiptDocument(const Json &data, ReceiptPaper paper, const ReceiptFontFamilies &fonts,
                    ReceiptImage brandLogo, QPaintDevice *device, double contentWidth)
        : m_data(data), m_paper(paper), m_fonts(fonts), m_brandLogo(std::move(brandLogo)),
          m_device(device), m_k(device->logicalDpiY() / 72.0), m_width(contentWidth),
          m_base(paper == ReceiptPaper::Roll58 ? 8 : (paper == ReceiptPaper::A4 ? 10 : 9)),
          m_currency(receiptCurrency(data))
    {
        buildHeader();
        buildBody();
    }

    const ReceiptPdfBlocks &header() const { return m_header; }
    // Can be dereferenced without a test because buildTable() fills the pointer during
    // construction.
    const ReceiptPdfBlock &tableHeader() const { return *m_tableHeader; }
    const ReceiptPdfBlocks &tableRows() const { return m_tableRows; }
    const ReceiptPdfBlocks &afterTable() const { return m_afterTable; }

private:
    const Json &business() const { return json::at(m_data, "business"); }
    // At 720 dpi m_k is 10, so pt(3) is 30 device units.
    double pt(double points) const { return points * m_k; }

    QFont font(bool bold, double size) const
    {
        QFont f(bold ? m_fonts.bold : m_fonts.regular);
        if (bold)
            f.setWeight(QFont::Bold);
        // Qt scales a point size by the device's resolution itself, so callers pass plain points
        // here; going through pt() would scale twice.
        f.setPointSizeF(size);
        // Every glyph comes from the receipt's own fonts; no system font stands in.
        f.setStyleStrategy(QFont::NoFontMerging);
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    std::unique_ptr<ReceiptTextBlock> text(const QString &content, const QFont &f, double width,
                                           Qt::Alignment alignment, bool wrap = true) const
    {
        return std::make_unique<ReceiptTextBlock>(content, f, width, alignment, m_device, wrap);
    }

    void addText(ReceiptPdfBlocks &to, const QString &content, const QFont &f,
                 Qt::Alignment alignment = Qt::AlignLeft) const
    {
        to.push_back(text(content, f, m_width, alignment));
    }

    void addSpace(ReceiptPdfBlocks &to, double points) const
    {
        to.push_back(std::make_unique<ReceiptSpaceBlock>(pt(points)));
    }

    double advance(const QString &content, const QFont &f) const
    {
        // Measured for the PDF writer, since metrics taken for a screen would not match the
        // layout.
        return QFontMetricsF(f, m_device).horizontalAdvance(content);
    }

    void buildHeader();
    void buildTable();
    void buildBody();
    void addAmountRow(const QString &label, const Json &value, const QString &what,
                      bool strong = false, bool band = false);

    const Json &m_data;
    ReceiptPaper m_paper;
    ReceiptFontFamilies m_fonts;
    ReceiptImage m_brandLogo;
    QPaintDevice *m_device;
    double m_k;
    double m_width;
    double m_base;
    QString m_currency;

    ReceiptPdfBlocks m_header;
    // Kept apart from the rows because buildReceiptPdf() also hands it to the flow as the repeated
    // row.
    std::unique_ptr<ReceiptPdfBlock> m_tableHeader;
    ReceiptPdfBlocks m_tableRows;
    ReceiptPdfBlocks m_afterTable;
};

QString orDash(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

void ReceiptDocument::buildHeader()
{
    const double b = m_base;
    const Json &logoText = json::at(business(), "logo_base64");
    // The business logo is optional: when it is missing, is not valid base64 or is not a readable
    // image, the receipt goes on without it.
    if (logoText.is_string()) {
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray::fromStdString(logoText.get<std::string>()),
            QByteArray::AbortOnBase64DecodingErrors);
        const double height = m_paper == ReceiptPaper::Roll58 ? 35 : 48;
        if (decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok) {
            if (auto logo = ReceiptImage::fromBytes(decoded.decoded)) {
                // The resolution limit is given in points and the block height in device units: 48
                // here becomes 480 below.
                logo->limitResolution(height);
                m_header.push_back(
                    std::make_unique<ReceiptImageBlock>(std::move(*logo), m_width, pt(height)));
            }
        }
    }
    const QString name = json::textAt(business(), "name");
    if (!name.isEmpty())
        addText(m_header, name, font(true, b + 4), Qt::AlignHCenter);
    for (const char *key : {"address", "phone", "email"}) {
        const QString value = json::textAt(business(), key);
        // A value made of spaces alone is skipped too; one that is printed keeps its own spaces.
        if (!value.trimmed().isEmpty())
            addText(m_header, value, font(false, b), Qt::AlignHCenter);
    }
    addSpace(m_header, 8);
    const bool offline = receiptFlag(json::at(m_data, "offline"));
    addText(m_header,
            offline ? QStringLiteral("OFFLINE RECEIPT · PENDING SYNC") : QStringLiteral("SALES RECEIPT"),
            font(true, b), Qt::AlignHCenter);
    m_header.push_back(std::make_unique<ReceiptRuleBlock>(m_width, pt(16), pt(1), Qt::black));

    const QFont regular = font(false, b);
    QStringList lines;
    // Receipt, branch and cashier keep their line when empty, with a dash as the value. The sale
    // time and the references below lose the whole line instead.
    lines << QStringLiteral("Receipt: ") + orDash(json::textAt(m_data, "receipt"));
    const QString saleTime = receiptSaleTime(m_data);
    if (!saleTime.isEmpty())
        lines << saleTime;
    lines << QStringLiteral("Branch: ") + orDash(json::textAt(m_data, "branch"));
    lines << QStringLiteral("Cashier: ") + orDash(json::textAt(m_data, "cashier"));
    const auto optional = [&](const char *key, const QString &label) {
        const QString value = json::textAt(m_data, key);
        if (!value.isEmpty())
            lines << label + value;
    };
    optional("rental_reference", QStringLiteral("Hire agreement: "));
    optional("job_reference", QStringLiteral("Job: "));
    // The reference alone decides about these three lines, so the table and the waiter are printed
    // even when their values are empty.
    if (!json::textAt(m_data, "dining_reference").isEmpty()) {
        lines << QStringLiteral("Order: ") + json::textAt(m_data, "dining_reference");
        lines << QStringLiteral("Table / service: ") + json::textAt(m_data, "dining_table");
        lines << QStringLiteral("Waiter: ") + json::textAt(m_data, "dining_waiter");
    }
    optional("customer", QStringLiteral("Customer: "));
    for (const QString &line : lines)
        addText(m_header, line, regular);
    addSpace(m_header, 8);
}

// Works in two passes. The first formats the values and finds the widest amount; the second makes
// the blocks, because the column widths must be known before the item text can be wrapped.
void ReceiptDocument::buildTable()
{
    const double b = m_base;
    const double padX = pt(3), padY = pt(6);
    const QFont cellFont = font(false, b);
    const QFont headFont = font(true, b - 1);
    const Json &lines = json::at(m_data, "lines");

    struct Row {
        QString item;
        QString amount;
    };
    std::vector<Row> rows;
    rows.reserve(lines.size());
    // Starting from the heading makes the column fit the word AMOUNT when the sums are shorter.
    double widestAmount = advance(QStringLiteral("AMOUNT"), headFont);
    int number = 0;
    for (const Json &line : lines) {
        // Counted from 1, so an error names the line as a reader of the receipt counts it.
        ++number;
        if (!line.is_object())
            throw AppError(QStringLiteral("Line %1 of the receipt cannot be read.").arg(number));
        const QString quantity =
            receiptAmount(json::at(line, "quantity"), QStringLiteral("The quantity of receipt line %1").arg(number))
                .toString();
        const QString unitPrice = receiptMoney(
            json::at(line, "unit_price"), QStringLiteral("The unit price of receipt line %1").arg(number));
        Row row;
        // The line break puts quantity and unit price under the description within one cell,
        // followed by the warranty text.
        row.item = json::textAt(line, "description") + u'\n' + quantity + QStringLiteral(" × ")
                   + unitPrice + receiptWarrantyText(line);
        row.amount = receiptMoney(json::at(line, "total"),
                                  QStringLiteral("The total of receipt line %1").arg(number));
        widestAmount = std::max(widestAmount, advance(row.amount, cellFont));
        rows.push_back(std::move(row));
    }

    // Columns share the width 2.3 : 1; the amount column widens when an amount would not fit
    // on one line, because a price broken over two lines misreads.
    double amountWidth = m_width * 1.0 / 3.3;
    // With a width of 1000 units the column starts at 303. A widest amount of 300 needs 300 + 60 +
    // 10 = 370, leaving 630 for the item; one of 500 would need 570 and is held at the limit of
    // 500.
    amountWidth = std::clamp(widestAmount + 2 * padX + pt(1), amountWidth, m_width * 0.5);
    const double itemWidth = m_width - amountWidth;

    const auto row = [&](const QString &item, const QString &amount, const QFont &f,
                         Qt::Alignment itemAlignment, bool header) {
        std::vector<ReceiptRowBlock::Cell> cells;
        cells.push_back({padX, text(item, f, itemWidth - 2 * padX, itemAlignment)});
        // Both cells lose the padding on either side: a 370 wide column leaves 310 for the amount.
        // The last argument is the wrap flag, so the heading may wrap and an amount may not.
        cells.push_back({itemWidth + padX, text(amount, f, amountWidth - 2 * padX, Qt::AlignRight, header)});
        ReceiptRowBlock::Style style;
        style.width = m_width;
        style.paddingTop = padY;
        style.paddingBottom = padY;
        if (header) {
            style.background = BandGrey;
        } else {
            style.ruleAbove = pt(0.3);
            style.ruleColor = TableRuleGrey;
        }
        return std::make_unique<ReceiptRowBlock>(std::move(cells), style);
    };
    m_tableHeader = row(QStringLiteral("ITEM / QTY × UNIT PRICE"), QStringLiteral("AMOUNT"),
                        headFont, Qt::AlignHCenter, true);
    m_tableRows.reserve(rows.size());
    for (const Row &r : rows)
        m_tableRows.push_back(row(r.item, r.amount, cellFont, Qt::AlignLeft, false));
}

void ReceiptDocument::addAmountRow(const QString &label, const Json &value, const QString &what,
                                   bool strong, bool band)
{
    const double b = m_base;
    const QFont labelFont = font(strong, b);
    const QFont valueFont = font(strong, strong ? b + 2 : b);
    const QString valueText = m_currency + u' ' + receiptMoney(value, what);
    const double inset = band ? pt(5) : 0;
    // The text does not wrap, so its box gets half a point more than the measured width.
    const double valueWidth = advance(valueText, valueFont) + pt(0.5);
    // The label gets what the value and a gap of 6 points leave over, and wraps within it. In a
    // row of 2000 units without a band, a value box of 605 leaves 1335; the lower limit would be
    // 600.
    const double labelWidth = std::max(m_width - 2 * inset - pt(6) - valueWidth, m_width * 0.3);

    std::vector<ReceiptRowBlock::Cell> cells;
    cells.push_back({inset, text(label, labelFont, labelWidth, Qt::AlignLeft)});
    cells.push_back({m_width - inset - valueWidth,
                     text(valueText, valueFont, valueWidth, Qt::AlignRight, false)});
    ReceiptRowBlock::Style style;
    style.width = m_width;
    // A band adds its inset to the padding, so the grey reaches 8 points above and below the text
    // where a plain row has 3.
    style.paddingTop = pt(3) + inset;
    style.paddingBottom = pt(3) + inset;
    // A strong row sets its value 2 points larger than its label, so the two are lined up on the
    // baseline and not at the top.
    style.alignBaselines = true;
    if (band)
        style.background = BandGrey;
    m_afterTable.push_back(std::make_unique<ReceiptRowBlock>(std::move(cells), style));
}

// The calls stand in printing order, because the helpers append to the end of m_afterTable. Moving
// a call moves its line on the paper.
void ReceiptDocument::buildBody()
{
    const double b = m_base;
    buildTable();
    addSpace(m_afterTable, 8);
    addAmountRow(QStringLiteral("Subtotal before tax"), json::at(m_data, "net"),
                 QStringLiteral("The receipt's subtotal"));
    addAmountRow(QStringLiteral("Tax"), json::at(m_data, "tax"), QStringLiteral("The receipt's tax"));
    addAmountRow(QStringLiteral("TOTAL"), json::at(m_data, "total"),
                 QStringLiteral("The receipt's total"), true, true);

    const Json &payments = json::at(m_data, "payments");
    int number = 0;
    // The payments are walked twice so that the reference lines stand together above the amounts.
    // This first pass also makes sure each entry is an object, which the second relies on.
    for (const Json &payment : payments) {
        ++number;
        if (!payment.is_object())
            throw AppError(QStringLiteral("Payment %1 of the receipt cannot be read.").arg(number));
        const QString reference = receiptMpesaReferenceLine(payment);
        if (!reference.isEmpty())
            addText(m_afterTable, reference, font(false, b));
    }
    // Restarted so that a payment number in an error means the same entry in both passes.
    number = 0;
    for (const Json &payment : payments) {
        ++number;
        addAmountRow(receiptPaymentLabel(json::textAt(payment, "method")), json::at(payment, "amount"),
                     QStringLiteral("The amount of payment %1").arg(number));
    }
    addAmountRow(QStringLiteral("Amount paid"), json::at(m_data, "paid"),
                 QStringLiteral("The receipt's amount paid"));
    // A null leaves the row out, here and for the change below; a zero is not null and is printed.
    if (!json::at(m_data, "cash_tendered").is_null()) {
        addAmountRow(QStringLiteral("Cash received"), json::at(m_data, "cash_tendered"),
                     QStringLiteral("The receipt's cash received"));
    }
    if (!json::at(m_data, "cash_change").is_null()) {
        addAmountRow(QStringLiteral("Change given"), json::at(m_data, "cash_change"),
                     QStringLiteral("The receipt's change given"), true);
    }
    if (receiptPrintsLoyalty(m_data))
        addText(m_afterTable, receiptLoyaltyText(m_data), font(false, b - 1));
    if (receiptPrintsBalanceDue(m_data)) {
        addAmountRow(QStringLiteral("Balance due"), json::at(m_data, "balance"),
                     QStringLiteral("The receipt's balance due"), true);
    }
    if (receiptPrintsVerificationNotice(m_data))
        addText(m_afterTable, QString::fromUtf8(ReceiptVerificationNotice), font(false, b - 1));
    if (receiptFlag(json::at(m_data, "offline")))
        addText(m_afterTable, QString::fromUtf8(ReceiptOfflineNotice), font(true, b));
    // This space is added even without a footer and keeps the brand logo 8 points from the text
    // above. A footer brings a second space to follow it.
    addSpace(m_afterTable, 8);
    const QString footer = json::textAt(business(), "footer");
    if (!footer.trimmed().isEmpty()) {
        addText(m_afterTable, footer, font(false, b), Qt::AlignHCenter);
        addSpace(m_afterTable, 8);
    }
    // The height matches the 23 points that buildReceiptPdf() passes to limitResolution(); change
    // the two together.
    m_afterTable.push_back(std::make_unique<ReceiptImageBlock>(m_brandLogo, m_width, pt(23)));
}

// The code that follows loops over lines and payments without testing that they are lists, so this
// has to run first. Empty lists pass: the table is then just its header, and the totals are still
// printed.
void checkShape(const Json &data)
{
    if (!json::at(data, "business").is_object())
        throw AppError(QStringLiteral("The receipt has no business details."));
    if (!json::at(data, "lines").is_array())
        throw AppError(QStringLiteral("The receipt has no list of items."));
    if (!json::at(data, "payments").is_array())
        throw AppError(QStringLiteral("The receipt has no list of payments."));
}

}  // namespace

QByteArray buildReceiptPdf(const Json &data, const QString &paper, const ReceiptAssets &assets)
{
    checkShape(data);
    const ReceiptFontFamilies fonts = fontsFor(assets);
    std::optional<ReceiptImage> brandLogo = ReceiptImage::fromBytes(assets.logo);
    // Unlike the business logo, this one is required, and no PDF is made without it.
    if (!brandLogo)
        throw AppError(QStringLiteral("The brand logo for receipts could not be read."));
    brandLogo->limitResolution(23);

    const ReceiptPageFormat format = receiptDocumentFormat(data, paper);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Must come before the document is built, because ReceiptDocument takes its scale from the
    // writer's resolution.
    writer.setResolution(WriterDpi);
    // The writer gets no margins of its own. The format's content rectangle already places the
    // blocks on the page, and margins here would shift them.
    writer.setPageLayout(QPageLayout(format.pageLayout().pageSize(), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("TAVOLY POS"));
    writer.setTitle(QStringLiteral("Receipt ") + json::textAt(data, "receipt"));

    const double k = WriterDpi / 72.0;
    // Converts points to device units: a content width of 200 points becomes 2000.
    const QRectF content(format.contentRect().topLeft() * k, format.contentRect().size() * k);
    // Everything that can fail is measured before the first page is started.
    const ReceiptDocument document(data, receiptPaper(paper), fonts, std::move(*brandLogo), &writer,
                                   content.width());

    QPainter painter;
    if (!painter.begin(&writer))
        throw AppError(QStringLiteral("The receipt PDF could not be started."));
    painter.setPen(Qt::black);
    ReceiptPdfFlow flow(writer, painter, content, document.header());
    flow.add(document.tableHeader());
    // Set once the table header has been added the first time and cleared after the last row, so
    // the flow knows a repeated row only while table rows are being added.
    flow.setRepeatedRow(&document.tableHeader());
    for (const auto &row : document.tableRows())
        flow.add(*row);
    flow.setRepeatedRow(nullptr);
    for (const auto &block : document.afterTable())
        flow.add(*block);
    // Ending the painter finishes the PDF, so the buffer must not be read before this.
    painter.end();
    return buffer.data();
}
