#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "print/receipts/receipt_page_format.h"
#include "base/receipts/till_receipt_settings.h"

class QWidget;

// Prints the PDF bytes of a receipt through the platform's print service, for a job with the
// given name on the given page (the PDF is printed as laid out, not laid out again).
// Without direct printing the print dialog opens over parent. With it, the job goes straight
// to the settings' printer. Answers true when the service accepted the job, false when the
// user cancelled the dialog.
//
// Throws AppError when direct printing is on but the service cannot print directly or list
// printers, when the chosen printer is no longer installed, or when the service refuses.
QCoro::Task<bool> printTillReceipt(QWidget *parent, QByteArray bytes, QString name,
                                   TillReceiptSettings settings, ReceiptPageFormat format);

inline constexpr const char *DirectPrintingUnavailableText =
    "Direct printing is not available. Use the print dialog in Receipt settings.";
inline constexpr const char *PrinterUnavailableText =
    "The selected printer is unavailable. Select a printer in Receipt settings or use Print dialog.";
