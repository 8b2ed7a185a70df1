#include "base/catalogue/initial_batch_model.h"

#include <QHash>
#include <QSet>

#include "base/catalogue/batch_stock_model.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/records/exact_decimal.h"
#include "base/session/request_scope.h"
#include "base/util/decimal.h"

const QDate InitialBatchModel::FirstExpiry(1900, 1, 1);
const QDate InitialBatchModel::LastExpiry(2200, 1, 1);
const QString InitialBatchModel::RetryNote =
    QStringLiteral("\nCheck the batch list before retrying if the connection was interrupted.");

InitialBatchModel::InitialBatchModel(std::shared_ptr<Api> api, Json item, DescribeFunction describe, Hooks hooks)
    : m_api(std::move(api)), m_item(std::move(item)), m_describe(describe ? std::move(describe) : describeFunction()),
      m_hooks(std::move(hooks))
{
}

QString InitialBatchModel::itemName() const
{
    return json::textAt(m_item, "name");
}

QString InitialBatchModel::unit() const
{
    return json::textAt(m_item, "unit");
}

QList<InitialBatchRow> InitialBatchModel::rowsOf(const QString &branch) const
{
    QList<InitialBatchRow> found;
    for (const InitialBatchRow &row : m_rows) {
        if (row.branch == branch)
            found.append(row);
    }
    return found;
}

InitialBatchRow *InitialBatchModel::row(int key)
{
    for (InitialBatchRow &row : m_rows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

QString InitialBatchModel::confirmLabel() const
{
    return m_busy ? QStringLiteral("Saving…") : QStringLiteral("Review and enable tracking");
}

void InitialBatchModel::addRow(const QString &branch)
{
    if (m_busy)
        return;
    InitialBatchRow row;
    row.key = m_nextKey++;
    row.branch = branch;
    m_rows.append(row);
}

void InitialBatchModel::removeRow(int key)
{
    if (m_busy)
        return;
    m_rows.removeIf([key](const InitialBatchRow &row) { return row.key == key; });
}

void InitialBatchModel::changed() const
{
    if (m_hooks.changed && !m_closed)
        m_hooks.changed();
}

Json InitialBatchModel::itemStockRows(const Json &stock, const Json &branches, const QString &itemId)
{
    QHash<QString, QString> names;
    if (branches.is_array()) {
        for (const Json &branch : branches)
            names.insert(json::textAt(branch, "id"), json::textAt(branch, "name"));
    }
    Json rows = Json::array();
    if (!stock.is_array())
        return rows;
    for (const Json &record : stock) {
        if (json::textAt(record, "product") != itemId)
            continue;
        Json row = record;
        const QString branch = json::textAt(record, "branch");
        QString label = names.value(branch);
        if (label.isEmpty())
            label = json::textAt(record, "branch_name");
        if (label.isEmpty())
            label = QStringLiteral("Branch");
        row["branch_label"] = json::toStd(label);
        rows.push_back(std::move(row));
    }
    return rows;
}

QCoro::Task<> InitialBatchModel::load()
{
    const std::shared_ptr<InitialBatchModel> keep = shared_from_this();
    const RequestScope scope(m_api, nullptr);
    const QString itemId = json::textAt(m_item, "id");
    try {
        // Only this item's rows are asked for: a business with 100,000 products has as many
        // stock rows per branch, and the set-up needs a handful.
        QCoro::Task<Json> listingStock =
            m_api->list(http::apiPath({QStringLiteral("stock")}) + QLatin1Char('?') + http::queryString({{QStringLiteral("product"), itemId}}));
        const Json stock = co_await std::move(listingStock);
        if (m_closed || !scope.stillSame())
            co_return;
        QCoro::Task<Json> listingBranches = m_api->list(http::apiPath({QStringLiteral("branches")}));
        const Json branches = co_await std::move(listingBranches);
        if (m_closed || !scope.stillSame())
            co_return;
        applyStockRows(itemStockRows(stock, branches, itemId));
        m_error.reset();
    } catch (...) {
        if (m_closed || !scope.stillSame())
            co_return;
        m_error = m_describe(std::current_exception());
    }
    changed();
}

void InitialBatchModel::applyStockRows(Json stockRows)
{
    m_stockRows = stockRows.is_array() ? std::move(stockRows) : Json::array();
    for (const Json &row : *m_stockRows) {
        const std::optional<Decimal> balance = exact_decimal::read(json::textAt(row, "quantity"));
        if (balance && balance->sign() > 0)
            addRow(json::textAt(row, "branch"));
    }
}

std::optional<QString> InitialBatchModel::validate() const
{
    if (!m_stockRows)
        return QStringLiteral("Wait for stock balances to load.");
    const QString invalid = QStringLiteral("Enter valid decimal quantities for every batch.");
    QHash<QString, Decimal> totals;
    QSet<QPair<QString, QString>> seen;
    for (const InitialBatchRow &row : m_rows) {
        const std::optional<Decimal> quantity = exact_decimal::read(row.quantity);
        if (!quantity)
            return invalid;
        const QString number = row.batchNumber.trimmed();
        if (number.isEmpty() || number.size() > LongestBatchNumber || quantity->sign() <= 0
            || quantity->places() > MostPlaces)
            return QStringLiteral("Every batch needs a name and positive quantity with at most four decimal places.");
        if (seen.contains({row.branch, number}))
            return QStringLiteral("Batch names must be unique within each branch.");
        seen.insert({row.branch, number});
        totals[row.branch] += *quantity;
    }
    for (const Json &stock : *m_stockRows) {
        const std::optional<Decimal> balance = exact_decimal::read(json::textAt(stock, "quantity"));
        if (!balance)
            return invalid;
        if (balance->isNegative())
            return QStringLiteral("Resolve negative stock before enabling batches.");
        if (totals.value(json::textAt(stock, "branch")) != *balance)
            return json::textAt(stock, "branch_label") + QStringLiteral(": batch quantities must total ")
                   + exact_decimal::plain(*balance) + QLatin1Char(' ') + unit() + QLatin1Char('.');
    }
    return std::nullopt;
}

Json InitialBatchModel::body() const
{
    Json rows = Json::array();
    for (const InitialBatchRow &row : m_rows) {
        Json line = Json::object();
        line["branch"] = json::toStd(row.branch);
        line["batch_number"] = json::toStd(row.batchNumber.trimmed());
        line["quantity"] = json::toStd(row.quantity.trimmed());
        line["expires_on"] = row.expiry ? Json(json::toStd(row.expiry->toString(Qt::ISODate))) : Json();
        line["quarantined"] = row.quarantined;
        rows.push_back(std::move(line));
    }
    return rows;
}

QCoro::Task<bool> InitialBatchModel::save()
{
    if (m_busy || m_closed)
        co_return false;
    const std::shared_ptr<InitialBatchModel> keep = shared_from_this();
    if (const std::optional<QString> problem = validate()) {
        m_error = *problem;
        changed();
        co_return false;
    }
    bool confirmed = false;
    if (m_hooks.confirmEnable) {
        QCoro::Task<bool> asking = m_hooks.confirmEnable();
        confirmed = co_await std::move(asking);
    }
    if (!confirmed || m_closed || m_busy)
        co_return false;
    m_busy = true;
    m_error.reset();
    changed();
    const QString itemId = json::textAt(m_item, "id");
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> sending = m_api->writeRecord("POST", batch_stock::itemBatchesPath(itemId), body());
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    bool tracking = !failure;
    if (failure && !m_closed) {
        // The set-up may have been made even though its answer was lost: the product says.
        try {
            QCoro::Task<Json> reading = m_api->get(batch_stock::productPath(itemId));
            const Json product = co_await std::move(reading);
            tracking = json::at(product, "batch_tracking") == Json(true);
        } catch (...) {
            tracking = false;
        }
    }
    m_busy = false;
    if (m_closed)
        co_return tracking;
    if (!tracking)
        m_error = m_describe(failure) + RetryNote;
    changed();
    co_return tracking;
}
