#include "platform/documents/document_endpoints.h"

#include <QDate>
#include <QMap>

#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/checkout_sale.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

namespace {

using desk_rules::s;

const QStringList Kinds = {QStringLiteral("sales"),  QStringLiteral("expenses"), QStringLiteral("restocking"),
                           QStringLiteral("stock"),  QStringLiteral("payments"), QStringLiteral("balance"),
                           QStringLiteral("trial")};

QString text(const Json &record, const char *key)
{
    return desk_rules::textAt(record, key);
}

SaleAmount amountAt(const Json &record, const char *key)
{
    return SaleAmount::from(record.value(key, Json())).value_or(SaleAmount());
}

// The calendar date of a record's time as it was sent ("2025-03-01T..." → 2025-03-01).
QString dayOf(const Json &record)
{
    for (const char *key : {"occurred_at", "created_at", "recorded_at"}) {
        const QString value = text(record, key);
        if (value.size() >= 10)
            return value.left(10);
    }
    return QString();
}

bool withinDates(const QString &day, const QString &start, const QString &end)
{
    return (start.isEmpty() || (!day.isEmpty() && day >= start)) && (end.isEmpty() || (!day.isEmpty() && day <= end));
}

// A date of the query: empty, or a real calendar day written "YYYY-MM-DD"; refused otherwise.
QString dateParameter(const HttpRequest &request, const char *name, Json &errors)
{
    const QString value = request.queryValue(QString::fromLatin1(name));
    if (value.isEmpty())
        return value;
    if (!QDate::fromString(value, QStringLiteral("yyyy-MM-dd")).isValid() || value.size() != 10)
        errors[name] = Json::array({"Enter a valid date (YYYY-MM-DD)."});
    return value;
}

QString csvField(QString field)
{
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r'))
        return u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field;
}

HttpReply attachment(QByteArray body, const QByteArray &contentType, const QString &fileName)
{
    HttpReply reply(200, std::move(body), contentType);
    reply.withHeader("Content-Disposition", "attachment; filename=\"" + fileName.toLatin1() + "\"");
    return reply;
}

}  // namespace

void DocumentEndpoints::install()
{
    HttpRouter &router = m_desks.server.router();
    router.add({"GET"}, QStringLiteral("/api/documents/stock/"),
               [this](const HttpRequest &request) { return stockSheet(request); });
    router.add({"GET"}, QStringLiteral("/api/transfers/{id}/document/"),
               [this](const HttpRequest &request) { return transferNote(request); });
}

HttpReply DocumentEndpoints::report(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString kind = request.queryValue(QStringLiteral("kind"));
    const QString file = request.queryValue(QStringLiteral("file"));
    const QString targetText = request.queryValue(QStringLiteral("target"));
    Json errors = Json::object();
    if (!Kinds.contains(kind))
        errors["kind"] = Json::array({s(QStringLiteral("\"%1\" is not a valid choice.").arg(kind))});
    if (file != QLatin1String("pdf") && file != QLatin1String("csv"))
        errors["file"] = Json::array({s(QStringLiteral("\"%1\" is not a valid choice.").arg(file))});
    int target = 2;
    if (!targetText.isEmpty()) {
        bool whole = false;
        target = targetText.toInt(&whole);
        if (!whole || target < 1 || target > 3)
            errors["target"] = Json::array({"Choose 1, 2 or 3 times the reorder level."});
    }
    const QString start = dateParameter(request, "start", errors);
    const QString end = dateParameter(request, "end", errors);
    if (!start.isEmpty() && !end.isEmpty() && start > end && !errors.contains("start"))
        errors["end"] = Json::array({"The end date must not be before the start date."});
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    const bool ledger = kind == QLatin1String("balance") || kind == QLatin1String("trial");
    if (ledger)
        desk_rules::requireAdministrator(scope);
    const QString branch = ledger ? QString() : request.queryValue(QStringLiteral("branch"));

    Table table;
    if (kind == QLatin1String("sales"))
        table = salesReport(scope.business, start, end, branch);
    else if (kind == QLatin1String("payments"))
        table = paymentsReport(scope.business, start, end, branch);
    else if (kind == QLatin1String("expenses"))
        table = expensesReport(scope.business, start, end, branch);
    else if (kind == QLatin1String("stock"))
        table = stockReport(scope.business, branch);
    else if (kind == QLatin1String("restocking"))
        table = restockingReport(scope.business, branch, target);
    else
        table = ledgerReport(scope.business, kind, end);
    if (!ledger && kind != QLatin1String("stock") && kind != QLatin1String("restocking"))
        table.notes.prepend(QStringLiteral("Period: %1 to %2").arg(start.isEmpty() ? QStringLiteral("the beginning") : start,
                                                                     end.isEmpty() ? QStringLiteral("today") : end));
    const QString name = QStringLiteral("TAVOLY_%1_%2.%3").arg(kind, end.isEmpty() ? QStringLiteral("current") : end, file);
    return file == QLatin1String("csv") ? csv(table, name) : pdf(table, name);
}

QList<Json> DocumentEndpoints::sales(const QString &business, const QString &start, const QString &end,
                                     const QString &branch) const
{
    QList<Json> found;
    for (Json &sale : m_desks.records.list(business, QStringLiteral("sales"), {}, 0, -1)) {
        if (!sale.contains("payments"))
            continue;  // only the tills' sales are trade
        if (!branch.isEmpty() && text(sale, "branch") != branch)
            continue;
        if (withinDates(dayOf(sale), start, end))
            found.append(std::move(sale));
    }
    return found;
}

DocumentEndpoints::Table DocumentEndpoints::salesReport(const QString &business, const QString &start,
                                                        const QString &end, const QString &branch) const
{
    Table table{QStringLiteral("Sales and profit"),
                {QStringLiteral("Receipt"), QStringLiteral("Date"), QStringLiteral("Net"), QStringLiteral("Tax"),
                 QStringLiteral("Total"), QStringLiteral("Cost"), QStringLiteral("Gross profit")},
                {},
                {}};
    SaleAmount totalNet;
    SaleAmount totalProfit;
    for (const Json &sale : sales(business, start, end, branch)) {
        SaleAmount net, tax, total, cost;
        for (const Json &line : sale.value("lines", Json::array())) {
            const std::optional<Json> product = m_desks.records.find(business, QStringLiteral("products"), text(line, "product"));
            const SaleAmount quantity = amountAt(line, "quantity");
            const checkout_sale::LineAmounts amounts =
                checkout_sale::lineAmounts(quantity, amountAt(line, "unit_price"), product.value_or(Json::object()));
            net += amounts.net;
            tax += amounts.tax;
            total += amounts.total;
            if (product)
                cost += (quantity * amountAt(*product, "cost_price")).cents();
        }
        totalNet += net;
        totalProfit += net - cost;
        table.rows.append({text(sale, "receipt"), dayOf(sale), net.fixed2(), tax.fixed2(), total.fixed2(),
                           cost.fixed2(), (net - cost).fixed2()});
    }
    table.notes.append(QStringLiteral("Sales before tax: KES %1 · Gross profit: KES %2")
                           .arg(totalNet.fixed2(), totalProfit.fixed2()));
    return table;
}

DocumentEndpoints::Table DocumentEndpoints::paymentsReport(const QString &business, const QString &start,
                                                           const QString &end, const QString &branch) const
{
    Table table{QStringLiteral("Payments recorded"),
                {QStringLiteral("Receipt"), QStringLiteral("Date"), QStringLiteral("Method"), QStringLiteral("Amount"),
                 QStringLiteral("Reference")},
                {},
                {}};
    for (const Json &sale : sales(business, start, end, branch)) {
        for (const Json &payment : sale.value("payments", Json::array()))
            table.rows.append({text(sale, "receipt"), dayOf(sale), text(payment, "method"),
                               amountAt(payment, "amount").fixed2(), text(payment, "reference")});
    }
    return table;
}

DocumentEndpoints::Table DocumentEndpoints::expensesReport(const QString &business, const QString &start,
                                                           const QString &end, const QString &branch) const
{
    Table table{QStringLiteral("Operating expenses"),
                {QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("Amount"), QStringLiteral("Status")},
                {},
                {}};
    for (const Json &expense : m_desks.records.list(business, QStringLiteral("expenses"), {}, 0, -1)) {
        if ((!branch.isEmpty() && text(expense, "branch") != branch) || !withinDates(dayOf(expense), start, end))
            continue;
        QString description = text(expense, "description");
        if (description.isEmpty())
            description = text(expense, "category");
        table.rows.append({dayOf(expense), description, amountAt(expense, "amount").fixed2(), text(expense, "status")});
    }
    return table;
}

DocumentEndpoints::Table DocumentEndpoints::stockReport(const QString &business, const QString &branch) const
{
    Table table{QStringLiteral("Current stock sheet"),
                {QStringLiteral("Product"), QStringLiteral("Branch"), QStringLiteral("Quantity"),
                 QStringLiteral("Low stock alert level")},
                {},
                {QStringLiteral("Uses current stock balances.")}};
    for (const Json &row : m_desks.records.list(business, QStringLiteral("stock"), {}, 0, -1)) {
        if (!branch.isEmpty() && text(row, "branch") != branch)
            continue;
        table.rows.append({text(row, "product_name"), text(row, "branch_name"), text(row, "quantity"),
                           text(row, "reorder_level")});
    }
    return table;
}

DocumentEndpoints::Table DocumentEndpoints::restockingReport(const QString &business, const QString &branch,
                                                             int target) const
{
    Table table{QStringLiteral("Restocking recommendations"),
                {QStringLiteral("Product"), QStringLiteral("Branch"), QStringLiteral("In stock"),
                 QStringLiteral("Reorder level"), QStringLiteral("Order")},
                {},
                {QStringLiteral("Target: %1 × reorder level").arg(target)}};
    for (const Json &row : m_desks.records.list(business, QStringLiteral("stock"), {}, 0, -1)) {
        if (!branch.isEmpty() && text(row, "branch") != branch)
            continue;
        const SaleAmount quantity = amountAt(row, "quantity");
        const SaleAmount level = amountAt(row, "reorder_level");
        const SaleAmount wanted = level * SaleAmount(target);
        if (level.sign() <= 0 || quantity >= level)
            continue;
        table.rows.append({text(row, "product_name"), text(row, "branch_name"), quantity.text(), level.text(),
                           (wanted - quantity).text()});
    }
    return table;
}

DocumentEndpoints::Table DocumentEndpoints::ledgerReport(const QString &business, const QString &kind,
                                                         const QString &end) const
{
    // The stand-in's ledger: the tills' sales posted to revenue, tax, the money received by
    // method and what customers still owe.
    SaleAmount revenue, tax, received;
    QMap<QString, SaleAmount> byMethod;
    for (const Json &sale : sales(business, QString(), end, QString())) {
        for (const Json &line : sale.value("lines", Json::array())) {
            const std::optional<Json> product = m_desks.records.find(business, QStringLiteral("products"), text(line, "product"));
            const checkout_sale::LineAmounts amounts = checkout_sale::lineAmounts(
                amountAt(line, "quantity"), amountAt(line, "unit_price"), product.value_or(Json::object()));
            revenue += amounts.net;
            tax += amounts.tax;
        }
        for (const Json &payment : sale.value("payments", Json::array())) {
            const SaleAmount amount = amountAt(payment, "amount");
            byMethod[text(payment, "method")] += amount;
            received += amount;
        }
    }
    const SaleAmount receivable = revenue + tax - received;
    const QString asAt = QStringLiteral("As at %1").arg(end.isEmpty() ? QStringLiteral("today") : end);
    if (kind == QLatin1String("trial")) {
        Table table{QStringLiteral("Trial balance"),
                    {QStringLiteral("Account"), QStringLiteral("Debit"), QStringLiteral("Credit")},
                    {},
                    {asAt}};
        for (auto method = byMethod.cbegin(); method != byMethod.cend(); ++method)
            table.rows.append({QStringLiteral("Received: ") + method.key(), method.value().fixed2(), QString()});
        table.rows.append({QStringLiteral("Customer receivables"), receivable.fixed2(), QString()});
        table.rows.append({QStringLiteral("Sales revenue"), QString(), revenue.fixed2()});
        table.rows.append({QStringLiteral("Tax payable"), QString(), tax.fixed2()});
        table.notes.append(QStringLiteral("Totals: %1 / %1").arg((revenue + tax).fixed2()));
        return table;
    }
    Table table{QStringLiteral("Operational balance sheet"), {QStringLiteral("Line"), QStringLiteral("Amount")}, {}, {asAt}};
    table.rows.append({QStringLiteral("Money received"), received.fixed2()});
    table.rows.append({QStringLiteral("Customer receivables"), receivable.fixed2()});
    table.rows.append({QStringLiteral("Tax payable"), tax.fixed2()});
    table.rows.append({QStringLiteral("Retained sales"), revenue.fixed2()});
    return table;
}

HttpReply DocumentEndpoints::stockSheet(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString branch = request.queryValue(QStringLiteral("branch"));
    if (!branch.isEmpty() && !m_desks.records.find(scope.business, QStringLiteral("branches"), branch))
        desk_rules::refuse("branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branch));
    return pdf(stockReport(scope.business, branch), QStringLiteral("TAVOLY_Current_Stock.pdf"));
}

HttpReply DocumentEndpoints::transferNote(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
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
        if (name.isEmpty()) {
            const std::optional<Json> product = m_desks.records.find(scope.business, QStringLiteral("products"), text(line, "product"));
            name = product ? text(*product, "name") : text(line, "product");
        }
        table.rows.append({name, text(line, "quantity")});
    }
    return pdf(table, QStringLiteral("TAVOLY_Transfer_%1.pdf").arg(id));
}

HttpReply DocumentEndpoints::pdf(const Table &table, const QString &fileName)
{
    QStringList lines{table.title, QString()};
    lines += table.notes;
    lines.append(QString());
    lines.append(table.columns.join(QStringLiteral(" | ")));
    for (const QStringList &row : table.rows)
        lines.append(row.join(QStringLiteral(" | ")));
    if (table.rows.isEmpty())
        lines.append(QStringLiteral("Nothing to show."));
    return attachment(simple_pdf::document(lines), "application/pdf", fileName);
}

HttpReply DocumentEndpoints::csv(const Table &table, const QString &fileName)
{
    QStringList lines;
    QStringList header;
    for (const QString &column : table.columns)
        header.append(csvField(column));
    lines.append(header.join(u','));
    for (const QStringList &row : table.rows) {
        QStringList fields;
        for (const QString &field : row)
            fields.append(csvField(field));
        lines.append(fields.join(u','));
    }
    return attachment((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8(), "text/csv; charset=utf-8",
                      fileName);
}
