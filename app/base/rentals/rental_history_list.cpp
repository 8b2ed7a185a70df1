/*
 * Fetches the amendments of one agreement into the list this object owns. It keeps its own copy of
 * the agreement, so an older page is asked for at the same address as the first, and the list's
 * callback is passed on as the changed signal.
 */
#include "base/rentals/rental_history_list.h"

#include "base/rentals/rental_desk_rules.h"
#include "base/rentals/rental_history.h"

RentalHistoryList::RentalHistoryList(Session *session, std::shared_ptr<Api> api, Json agreement,
                                     DescribeFunction describe, QObject *parent)
    : QObject(parent), m_session(session), m_api(std::move(api)), m_agreement(std::move(agreement)),
      m_describe(std::move(describe))
{
}

QCoro::Task<> RentalHistoryList::load(bool more)
{
    QCoro::Task<bool> loading = m_list.load(RequestScope(m_api, m_session, this),
                                            rental_desk::agreementAddress(m_agreement, QStringLiteral("amendments")),
                                            more, m_describe, [this] { emit changed(); },
                                            false);
    co_await std::move(loading);
}
