#include "base/memberships/loyalty_desk.h"

#include "base/memberships/loyalty_rules.h"

QCoro::Task<> LoyaltyDesk::load(bool more)
{
    DeskList::Load request;
    request.firstAddress = loyalty_rules::accountsPath();
    request.more = more;
    request.paginationRefusal = QStringLiteral("Invalid pagination address");
    request.companions = {loyalty_rules::programPath()};
    request.takeCompanions = [this](std::vector<Json> companions) { m_program = std::move(companions.front()); };
    QCoro::Task<> loading = loadList(std::move(request));
    co_await std::move(loading);
}

QCoro::Task<std::optional<Json>> LoyaltyDesk::customerChoices()
{
    QCoro::Task<std::optional<Json>> reading = readAll(QStringLiteral("/api/customers/"));
    const std::optional<Json> customers = co_await std::move(reading);
    co_return customers ? std::optional<Json>(DeskModel::choicesOf(*customers)) : std::nullopt;
}

QCoro::Task<std::optional<Json>> LoyaltyDesk::correctionBranches()
{
    QCoro::Task<std::optional<Json>> reading = readAll(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(reading);
    co_return branches ? std::optional<Json>(DeskModel::choicesOf(*branches, &m_list.access(), QStringLiteral("loyalty")))
                       : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> LoyaltyDesk::statement(Json account)
{
    QCoro::Task<std::optional<QByteArray>> fetching = document(loyalty_rules::statementPath(json::textAt(account, "id")));
    co_return co_await std::move(fetching);
}
