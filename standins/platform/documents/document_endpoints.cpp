/*
 * Serves two PDF downloads, a stock sheet and a transfer note, built from the records of the
 * caller's business. Each handler resolves the request's scope, fills a Table with a title,
 * columns, rows and notes, and hands it to pdf, which flattens it into text lines and wraps the
 * result as an attachment. Nothing is written to the records.
 */
#include "platform/documents/document_endpoints.h"

#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/rentals/desk_rules.h"

namespace {

QString text(const Json &record, const char *key)
{
    return desk_rules::textAt(record, key);
}

// The name goes into the header as Latin-1 between quotes, so it should hold no quotes or
// characters outside that set.
HttpReply attachment(QByteArray body, const QByteArray &contentType, const QString &fileName)
{
    HttpReply reply(200, std::move(body), contentType);
    reply.withHeader("Content-Disposition", "attachment; filename=\"" + fileName.toLatin1() + "\"");
    return reply;
}

}  // namespace

// The handlers capture this, so the object must outlive the router's use of them.
void DocumentEndpoints::install()
{
    HttpRouter &router = m_desks.server.router();
    router.add({"GET"}, QStringLiteral("/api/documents/stock/"),
               [this](const HttpRequest &request) { return stockSheet(request); });
    router.add({"GET"}, QStringLiteral("/api/transfers/{id}/document/"),
               [this](const HttpRequest &request) { return transferNote(request); });
}

DocumentEndpoints::Table DocumentEndpoints::stockReport(const QString &business, const QString &branch) const
{
    Table table{QStringLiteral("Current stock sheet"),
                {QStringLiteral("Product"), QStringLiteral("Branch"), QStringLiteral("Quantity"),
                 QStringLiteral("Low stock alert level")},
                {},
                {QStringLiteral("Uses current stock balances.")}};
    for (const Json &row : m_desks.records.list(business, QStringLiteral("stock"), {}, 0, -1)) {
        // An empty branch means the sheet covers all branches; otherwise rows of other branches
        // are dropped here, after listing.
        if (!branch.isEmpty() && text(row, "branch") != branch)
            continue;
        table.rows.append({text(row, "product_name"), text(row, "branch_name"), text(row, "quantity"),
                           text(row, "reorder_level")});
    }
    return table;
}

HttpReply DocumentEndpoints::stockSheet(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString branch = request.queryValue(QStringLiteral("branch"));
    // An unknown branch is refused, so that it is not mistaken for a branch without stock.
    if (!branch.isEmpty() && !m_desks.records.find(scope.business, QStringLiteral("branches"), branch))
        desk_rules::refuse("branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branch));
    return pdf(stockReport(scope.business, branch), QStringLiteral("TAVOLY_Current_Stock.pdf"));
}

HttpReply DocumentEndpoints::transferNote(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    // The lookup is limited to the caller's business, so an id that it does not hold is answered
    // as not found.
    const std::optional<Json> transfer = m_desks.records.find(scope.business, QStringLiteral("transfers"), id);
    if (!transfer)
        throw HttpError::notFound();
    Table table{QStringLiteral("Stock transfer note"),
                {QStringLiteral("Product"), QStringLiteral("Quantity")},
                {},
                {QStringLiteral("Transfer %1").arg(id),
                 QStringLiteral("From %1 to %2").arg(text(*transfer, "source_name"), text(*transfer, "destination_name")),
                 QStringLiteral("Status: %1").arg(text(*transfer, "status"))}};
    for (const Json &line : transfer->value("lines", Json::array())) {
        QString name = text(line, "product_name");
        // The name saved on the line comes first, then the product's present name, and last the
        // bare product id, so a line still prints after its product is gone.
        if (name.isEmpty()) {
            const std::optional<Json> product = m_desks.records.find(scope.business, QStringLiteral("products"), text(line, "product"));
            name = product ? text(*product, "name") : text(line, "product");
        }
        table.rows.append({name, text(line, "quantity")});
    }
    return pdf(table, QStringLiteral("TAVOLY_Transfer_%1.pdf").arg(id));
}

// Lays out the title, a blank line, the notes, another blank line, the column heads and the rows.
// Cells are joined with " | " and not padded, so columns do not line up.
HttpReply DocumentEndpoints::pdf(const Table &table, const QString &fileName)
{
    QStringList lines{table.title, QString()};
    lines += table.notes;
    lines.append(QString());
    lines.append(table.columns.join(QStringLiteral(" | ")));
    for (const QStringList &row : table.rows)
        lines.append(row.join(QStringLiteral(" | ")));
    // Keeps a table without rows from ending at its column heads.
    if (table.rows.isEmpty())
        lines.append(QStringLiteral("Nothing to show."));
    return attachment(simple_pdf::document(lines), "application/pdf", fileName);
}
