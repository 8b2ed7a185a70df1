/*
 * Builds the request paths of two stock documents and the file name of a transfer note.
 */
#include "base/receipts/stock_documents.h"

#include <QRegularExpression>

#include "base/net/http_address.h"
#include "base/util/form_query.h"

namespace stock_documents {

QString stockSheetPath(const QString &kind, const QString &branch)
{
    QString path = QStringLiteral("/api/documents/") + http::encodeSegment(kind) + QStringLiteral("/?");
    // Without a branch the path simply ends in "/?".
    if (!branch.isEmpty())
        path += form_query::join({{QStringLiteral("branch"), branch}});
    return path;
}

QString transferNotePath(const QString &transferId)
{
    return http::apiPath({QStringLiteral("transfers"), transferId, QStringLiteral("document")});
}

QString transferNoteName(const QString &transferId)
{
    // Matches each character to be replaced, so "../x" becomes "___x". Different ids can meet in
    // one name: "a/b" and "a.b" both give "a_b".
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    QString stem = transferId;
    return QStringLiteral("TAVOLY_Transfer_") + stem.replace(unsafe, QStringLiteral("_")) + QStringLiteral(".pdf");
}

}  // namespace stock_documents
