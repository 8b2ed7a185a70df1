/*
 * Runs the memberships page: one list for members, offers or attendance, the reads that come
 * before the quote and offer forms, and the hand-over of a term to checkout. The list's address
 * follows from m_view and, for members, m_search. Steps that wait ask stillSame() before they go
 * on, and failures end in the desk's error line instead of reaching the caller as exceptions.
 */
#include "base/memberships/membership_desk.h"

#include "base/memberships/membership_requests.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"

namespace {

bool contains(const Json &records, const QString &id)
{
    // A plain search by id text; an empty id matches only a record whose own id text is empty.
    for (const Json &record : records) {
        if (json::textAt(record, "id") == id)
            return true;
    }
    return false;
}

}  // namespace

// Both callbacks may be left empty: each is tested before it is called, and the step is then
// skipped.
MembershipDesk::MembershipDesk(Inputs inputs, std::function<QCoro::Task<>()> refreshSession,
                               std::function<void(Json)> onCheckout, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent), m_refreshSession(std::move(refreshSession)),
      m_onCheckout(std::move(onCheckout))
{
}

QString MembershipDesk::firstAddress() const
{
    switch (m_view) {
    case View::Members:
        // The search text goes into the address of the members list only; the other views ignore
        // it.
        return membership_requests::enrollmentsPath(m_search);
    case View::Offers:
        return membership_requests::offersPath();
    case View::Attendance:
        return membership_requests::attendancePath();
    }
    return QString();
}

void MembershipDesk::chooseView(View view)
{
    // load() asks firstAddress(), which reads m_view, so the view has to change before the load
    // starts.
    m_view = view;
    clearList();
    load();
}

QCoro::Task<> MembershipDesk::load(bool more)
{
    QCoro::Task<> loading = loadList(firstAddress(), more);
    co_await std::move(loading);
}

QCoro::Task<> MembershipDesk::afterDialog()
{
    const std::function<bool()> same = stillSame();
    try {
        // The session is refreshed before the list, so the reload runs with the refreshed state.
        // If the refresh fails, the error is shown and the list is not reloaded.
        if (m_refreshSession) {
            QCoro::Task<> refreshing = m_refreshSession();
            co_await std::move(refreshing);
        }
    } catch (...) {
        if (same())
            showFailure(std::current_exception());
        co_return;
    }
    // The reload stands after the try block because a coroutine may not await inside a catch
    // handler. Its own errors therefore do not pass through the handler above.
    if (same()) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
}

QCoro::Task<std::optional<MembershipDesk::QuoteChoices>> MembershipDesk::prepareQuote(Json previous)
{
    const std::function<bool()> same = stillSame();
    QCoro::Task<std::optional<Json>> readingOffers = readAll(membership_requests::activeOffersPath());
    std::optional<Json> offers = co_await std::move(readingOffers);
    if (!offers || !same())
        co_return std::nullopt;
    QCoro::Task<std::optional<CompactList>> readingCustomers = readList(QStringLiteral("customers"));
    std::optional<CompactList> customers = co_await std::move(readingCustomers);
    if (!customers || !same())
        co_return std::nullopt;

    QuoteChoices choices;
    // The local date is read once, after both reads, and used for the start and the latest start
    // alike, so the two cannot rest on different days when midnight passes in between.
    choices.today = Clock::instance().now().toLocalTime().date();
    choices.latestStart = membership_quote::latestStart(choices.today);
    try {
        // This may throw for the previous term; the error is then shown and no form choices are
        // returned.
        choices.start = membership_quote::startFor(previous, choices.today);
    } catch (...) {
        showFailure(std::current_exception());
        co_return std::nullopt;
    }
    // Without a previous term the offer and customer stay empty and the form starts blank.
    if (previous.is_object()) {
        choices.offer = json::textAt(previous, "offer");
        choices.customer = json::textAt(previous, "customer");
    }
    // An offer no longer open for new terms must be chosen again.
    if (!contains(*offers, choices.offer))
        choices.offer.clear();
    // Moved only after the search above, which still needs the list of offers.
    choices.offers = std::move(*offers);
    choices.customers = std::move(*customers);
    co_return choices;
}

QCoro::Task<std::optional<MembershipOfferForm>> MembershipDesk::prepareOffer(std::optional<Json> offer)
{
    const std::function<bool()> same = stillSame();
    QCoro::Task<std::optional<Json>> readingBranches = readAll(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(readingBranches);
    if (!branches || !same())
        co_return std::nullopt;
    QCoro::Task<std::optional<Json>> readingProducts = readChoices(QStringLiteral("products"), record_choice::activeService);
    const std::optional<Json> products = co_await std::move(readingProducts);
    if (!products || !same())
        co_return std::nullopt;
    // The offer is moved into the form, so from here on only the form can tell whether an existing
    // offer is being edited.
    MembershipOfferForm form(*branches, *products, access(), std::move(offer));
    // The branch test applies to editing only; a new offer has no branch yet that could be out of
    // reach.
    if (form.editing() && !form.branchAllowed()) {
        showError(QStringLiteral("Review membership branch access before editing this membership offer."));
        co_return std::nullopt;
    }
    co_return form;
}

void MembershipDesk::payAndActivate(const Json &enrollment)
{
    try {
        // The map is built before the callback is called, so when building it throws, checkout
        // receives nothing and the error is shown.
        const Json map = membership_hand_over::map(enrollment);
        if (m_onCheckout)
            m_onCheckout(map);
    } catch (...) {
        showFailure(std::current_exception());
    }
}

QCoro::Task<std::optional<QByteArray>> MembershipDesk::statement(Json enrollment)
{
    QCoro::Task<std::optional<QByteArray>> fetching =
        document(membership_requests::statementPath(json::textAt(enrollment, "id")));
    co_return co_await std::move(fetching);
}
