#pragma once

#include <QString>

#include <optional>

#include "base/util/json.h"

// How one till handles its receipts, kept per server and business on this installation: the
// paper every receipt PDF is laid out for, what the receipt dialog does by itself after a
// sale, and the installed printer to print to without the print dialog.
struct TillReceiptSettings {
    static constexpr const char *PrintAction = "print";
    static constexpr const char *DownloadAction = "download";
    static constexpr const char *PreviewAction = "preview";

    QString paper = QStringLiteral("80");       // "58", "80" or "a4"
    QString action = QString::fromLatin1(PrintAction);  // "print", "download" or "preview"
    std::optional<QString> printerUrl;          // as the print service lists the printer
    std::optional<QString> printerName;
    bool direct = false;                        // print to the printer without the dialog

    // Reads a stored settings object. Values this till does not know fall back to the
    // defaults, and only the JSON value true turns direct printing on, so a damaged or newer
    // entry never makes the till print somewhere unexpected.
    static TillReceiptSettings fromMap(const Json &map);
    // The stored form: paper, action, printer_url, printer_name, direct, in this order.
    Json toMap() const;

    bool operator==(const TillReceiptSettings &) const = default;
};
