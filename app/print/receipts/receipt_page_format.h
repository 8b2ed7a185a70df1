#pragma once

#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "base/util/json.h"

// The papers a receipt is laid out for: the till receipt settings store them as "58", "80"
// and "a4"; any other text means the 80 mm roll.
enum class ReceiptPaper { Roll58, Roll80, A4 };

ReceiptPaper receiptPaper(const QString &text);
QString receiptPaperText(ReceiptPaper paper);

// The page of a receipt PDF in PDF points (1 mm = 72 / 25.4 pt). Print jobs and the PDF
// preview take it from here so that they match the document.
struct ReceiptPageFormat {
    QSizeF size;
    QMarginsF margins;

    QSizeF sizeMm() const;
    QRectF contentRect() const;
    // For QPdfWriter and print jobs. Roll heights are whole millimetres.
    QPageLayout pageLayout() const;
    bool operator==(const ReceiptPageFormat &) const = default;
};

inline constexpr double PointsPerMm = 72.0 / 25.4;

// The base page of a paper: a roll 297 mm tall with 3 mm (58) or 4 mm (80) margins, or A4 with
// 32 pt side and 28 pt top and bottom margins.
ReceiptPageFormat receiptPageFormat(const QString &paper);

// The page of one receipt. A4 stays A4. A roll is as tall as its content is estimated to need,
// in whole millimetres between 170 and 297: 166 (58 mm) or 150 (80 mm), plus 10 for each item
// and 4 for each text row of 22 (58 mm) or 32 characters its description and serials take,
// plus 4 for each footer row and 4 more for a footer; or, when more, a fuller reckoning that
// also counts the business logo, every payment and the optional lines. Counting only, without
// a trial layout, so it is cheap on the main thread.
ReceiptPageFormat receiptDocumentFormat(const Json &data, const QString &paper);
