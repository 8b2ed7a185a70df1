/*
 * Supplies forms with the records of one big list, from the Session when it can and from the
 * platform otherwise. businessRecords and businessChoices both start from businessList and then
 * sift its result on a worker thread: the first keeps a compact list, the second builds a small
 * Json array.
 */
#include "base/session/business_list.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/session/session.h"
#include "base/util/compact_list_builder.h"

namespace {

// The pointer borrows the Session's own list; null means the Session holds no list of that kind,
// which sends the caller to the platform.
const CompactList *heldBy(const Session &session, const QString &kind)
{
    if (kind == QLatin1String("products"))
        return &session.products();
    if (kind == QLatin1String("customers"))
        return &session.customers();
    if (kind == QLatin1String("stock"))
        return &session.stock();
    return nullptr;
}

}  // namespace

QCoro::Task<CompactList> businessList(RequestScope scope, QString kind)
{
    // The held list counts only when the Session uses the same Api as the scope, so that records
    // read through one Api are not offered to a form working with another.
    if (const Session *session = scope.session(); session && session->api() == scope.api()) {
        const CompactList *held = heldBy(*session, kind);
        // An empty held list is treated as not loaded yet, so a business without such records goes
        // on to the platform read.
        if (held && !held->empty())
            co_return *held;
    }
    QCoro::Task<CompactList> reading = scope.api()->compactList(http::apiPath({kind}), Session::columnsOf(kind));
    co_return co_await std::move(reading);
}

QCoro::Task<CompactList> businessRecords(RequestScope scope, QString kind,
                                         std::function<bool(const CompactRecord &)> keep)
{
    QCoro::Task<CompactList> reading = businessList(scope, std::move(kind));
    CompactList list = co_await std::move(reading);
    if (!keep)
        co_return list;
    // The worker owns its copies of the list and the filter, so it does not depend on this
    // coroutine's frame while it runs.
    QFuture<CompactList> sifting =
        QtConcurrent::run([list, keep = std::move(keep)] { return CompactListBuilder::kept(list, keep); });
    co_return co_await sifting;
}

QCoro::Task<Json> businessChoices(RequestScope scope, QString kind, RecordChoice choice)
{
    QCoro::Task<CompactList> reading = businessList(scope, std::move(kind));
    const CompactList list = co_await std::move(reading);
    QFuture<Json> making = QtConcurrent::run([list, choice = std::move(choice)] {
        Json choices = Json::array();
        for (const CompactRecord record : list) {
            // Choices keep the list's order, as records are visited one after another and the ones
            // without a choice leave no gap.
            if (std::optional<Json> offered = choice(record))
                choices.push_back(std::move(*offered));
        }
        return choices;
    });
    co_return co_await making;
}

namespace record_choice {

std::optional<Json> activeService(const CompactRecord &record)
{
    if (record.text("item_kind") != QLatin1String("service") || record.isTrue("archived"))
        return std::nullopt;
    return record.json();
}

}  // namespace record_choice
