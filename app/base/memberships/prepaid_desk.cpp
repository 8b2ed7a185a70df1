/*
 * Reads the prepaid accounts, the customers and the permitted branches, and fetches statements,
 * all through the request helpers of DeskModel. The coroutines pass the helper's result on, so an
 * empty optional reaches the caller as it came.
 */
#include "base/memberships/prepaid_desk.h"

#include "base/memberships/prepaid_rules.h"

PrepaidDesk::PrepaidDesk(Inputs inputs, std::optional<QString> shift, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent), m_shift(std::move(shift))
{
}

QCoro::Task<> PrepaidDesk::load(bool more)
{
    QCoro::Task<> loading = loadList(prepaid_rules::accountsPath(), more);
    co_await std::move(loading);
}

QCoro::Task<std::optional<CompactList>> PrepaidDesk::customers()
{
    QCoro::Task<std::optional<CompactList>> reading = readList(QStringLiteral("customers"));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<Json>> PrepaidDesk::movementBranches()
{
    QCoro::Task<std::optional<Json>> reading = readAll(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(reading);
    // The filter runs after the await, so it applies the access held once the branches have
    // arrived, not the one from when the reading began.
    co_return branches ? std::optional<Json>(DeskModel::choicesOf(*branches, &access(), QStringLiteral("prepaid")))
                       : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> PrepaidDesk::statement(Json account)
{
    QCoro::Task<std::optional<QByteArray>> fetching = document(prepaid_rules::statementPath(json::textAt(account, "id")));
    co_return co_await std::move(fetching);
}
