#pragma once

#include <QString>

// The server-made documents of the records browser: the current stock sheet and the note of one
// stock transfer. Ids and the branch are encoded, so no id can reach another path or add a field.
namespace stock_documents {

inline constexpr const char *StockSheetName = "TAVOLY_Current_Stock.pdf";
inline constexpr const char *EmptyTransferText = "Transfer document is empty.";

// "/api/documents/" + kind + "/?" and "branch=<id>" when a branch is chosen (nothing otherwise).
QString stockSheetPath(const QString &kind, const QString &branch);
// "/api/transfers/" + id + "/document/".
QString transferNotePath(const QString &transferId);
// "TAVOLY_Transfer_" + id + ".pdf", every character of the id outside A–Z, a–z, 0–9, "_" and "-"
// written as "_", as receipt names are: an id such as "../x" must not leave the chosen folder.
QString transferNoteName(const QString &transferId);

}  // namespace stock_documents
