/*
 * Drives the loyalty page by passing addresses from loyalty_rules to the list, read and document
 * helpers of DeskModel. The programme read with a load is kept in m_program, while customers,
 * branches and statements go straight back to the caller.
 */
#include "base/memberships/loyalty_desk.h"

#include "base/memberships/loyalty_rules.h"

LoyaltyDesk::LoyaltyDesk(Inputs inputs, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent)
{
}

QCoro::Task<> LoyaltyDesk::load(bool more)
{
    // One extra path is requested, so the programme is the front of the extra results.
    QCoro::Task<> loading = loadList(loyalty_rules::accountsPath(), more, {loyalty_rules::programPath()},
                                     [this](std::vector<Json> read) { m_program = std::move(read.front()); });
    co_await std::move(loading);
}

QCoro::Task<std::optional<CompactList>> LoyaltyDesk::customers()
{
    QCoro::Task<std::optional<CompactList>> reading = readList(QStringLiteral("customers"));
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<Json>> LoyaltyDesk::correctionBranches()
{
    QCoro::Task<std::optional<Json>> reading = readAll(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(reading);
    // A read without a result stays nullopt, distinct from an array in which no branch qualifies.
    co_return branches ? std::optional<Json>(DeskModel::choicesOf(*branches, &access(), QStringLiteral("loyalty")))
                       : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> LoyaltyDesk::statement(Json account)
{
    QCoro::Task<std::optional<QByteArray>> fetching = document(loyalty_rules::statementPath(json::textAt(account, "id")));
    co_return co_await std::move(fetching);
}
