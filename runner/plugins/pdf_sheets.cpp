/*
 * Reads a PDF with qpdf and lays its pages out on new sheets as clipped form XObjects.
 * placeOnSheets opens the source, turns each non-empty page into one form in the target document,
 * and adds as many sheets as the page's height needs, each drawing the same form shifted further
 * up. pdfPageSizes reads the same trim boxes, so both functions agree on a page's size. Errors
 * from qpdf leave as PlatformError.
 */
#include "plugins/pdf_sheets.h"

#include <QList>
#include <QString>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "base/platform/platform_error.h"

namespace {

// The strip a sheet repeats from the end of the previous one: a little more than a text line.
constexpr double OverlapPoints = 14.0;

// qpdf reads from the given bytes without copying them, so pdf has to outlive document.
void readInto(QPDF &document, const QByteArray &pdf)
{
    document.setSuppressWarnings(true);
    document.processMemoryFile("document", pdf.constData(), static_cast<size_t>(pdf.size()));
}

QSizeF boxSize(QPDFObjectHandle::Rectangle box)
{
    // A PDF rectangle may name its two corners in either order, so the differences are made
    // positive.
    return {std::abs(box.urx - box.llx), std::abs(box.ury - box.lly)};
}

std::string number(double value)
{
    // Fixed notation with a point, whatever the locale: a content stream accepts neither exponents
    // nor decimal commas.
    return QString::number(value, 'f', 3).toStdString();
}

}  // namespace

QList<QSizeF> pdfPageSizes(const QByteArray &pdf)
{
    try {
        QPDF document;
        readInto(document, pdf);
        QList<QSizeF> sizes;
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(document).getAllPages())
            sizes.append(boxSize(page.getTrimBox().getArrayAsRectangle()));
        return sizes;
    } catch (const std::exception &) {
        throw PlatformError(QStringLiteral("The document could not be read for printing."));
    }
}

QByteArray placeOnSheets(const QByteArray &pdf, QSizeF sheet, QRectF printable)
{
    try {
        QPDF source;
        readInto(source, pdf);
        QPDF sheets;
        sheets.emptyPDF();
        QPDFPageDocumentHelper placed(sheets);
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(source).getAllPages()) {
            const QSizeF size = boxSize(page.getTrimBox().getArrayAsRectangle());
            // An empty page would make the division by its width below meaningless, so it gets no
            // sheet.
            if (size.isEmpty())
                continue;
            // Copied once per source page; the sheets of a long page share this one form. The
            // source stays open until the writer is done, as copied streams may still be read from
            // it.
            QPDFObjectHandle form = sheets.copyForeignObject(page.getFormXObjectForPage());
            const double scale = std::min(1.0, printable.width() / size.width());
            const double width = size.width() * scale;
            // A 226-point receipt on a 576-point area starting at 18 keeps scale 1 and gets left =
            // 18 + 350 / 2 = 193.
            const double left = printable.left() + (printable.width() - width) / 2;
            // PDF measures upwards from the sheet's bottom edge.
            const double areaTop = sheet.height() - printable.top();
            const double areaBottom = sheet.height() - printable.bottom();
            const double shown = printable.height() / scale;  // source height one sheet holds
            // The overlap is dropped when it would eat most of the sheet, which also keeps step
            // above zero so the loop advances. With shown = 756 the step is 742, and a 1400-point
            // page takes two sheets, at offsets 0 and 742.
            const double step = shown > 2 * OverlapPoints ? shown - OverlapPoints : shown;
            // Each sheet shows the source from offset (from its top) down to offset + shown.
            for (double offset = 0;; offset += step) {
                // The source's top minus offset meets the top of the printable area.
                const double y = areaTop - scale * (size.height() - offset);
                // The clip is set before the matrix, so it is in sheet coordinates and keeps the
                // form out of the margins; q and Q confine both to this drawing.
                const std::string content = "q " + number(left) + " " + number(areaBottom) + " " + number(width) + " "
                    + number(areaTop - areaBottom) + " re W n " + number(scale) + " 0 0 " + number(scale) + " "
                    + number(left) + " " + number(y) + " cm /Receipt Do Q\n";
                QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                QPDFObjectHandle forms = QPDFObjectHandle::newDictionary();
                forms.replaceKey("/Receipt", form);
                resources.replaceKey("/XObject", forms);
                QPDFObjectHandle newPage = QPDFObjectHandle::newDictionary();
                newPage.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
                newPage.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                                    0, 0, sheet.width(), sheet.height())));
                newPage.replaceKey("/Resources", resources);
                newPage.replaceKey("/Contents", QPDFObjectHandle::newStream(&sheets, content));
                placed.addPage(QPDFPageObjectHelper(sheets.makeIndirectObject(newPage)), false);
                // The tolerance keeps a rounding remainder from adding an almost blank sheet.
                if (offset + shown >= size.height() - 0.01)
                    break;
            }
        }
        QPDFWriter writer(sheets);
        writer.setOutputMemory();
        writer.setStreamDataMode(qpdf_s_compress);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()), qsizetype(written->getSize()));
    } catch (const PlatformError &) {
        throw;
    } catch (const std::exception &) {
        throw PlatformError(QStringLiteral("The document could not be prepared for printing."));
    }
}
