/*
 * Loads the class schedule or the bookings into one shared list, with m_view deciding the address,
 * and gathers the choices the forms need. The prepare methods read step by step and end with
 * nullopt as soon as a read brings nothing or the stillSame() check fails. A prepared form also
 * gets its client id here.
 */
#include "base/memberships/member_class_desk.h"

#include <QUuid>

#include "base/memberships/member_class_rules.h"
#include "base/memberships/membership_requests.h"

namespace {

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

MemberClassDesk::MemberClassDesk(Inputs inputs, QObject *parent)
    : DeskModel(std::move(inputs), QStringLiteral("Invalid pagination address"), parent)
{
}

void MemberClassDesk::chooseView(View view)
{
    // The view is set before load() runs, because load() picks its address from it. Clearing in
    // between keeps rows of the former view from standing under the new one while the request is
    // under way.
    m_view = view;
    clearList();
    load();
}

QCoro::Task<> MemberClassDesk::load(bool more)
{
    QCoro::Task<> loading =
        loadList(m_view == View::Schedule ? member_class_rules::classesPath() : member_class_rules::bookingsPath(), more);
    co_await std::move(loading);
}

QCoro::Task<std::optional<Json>> MemberClassDesk::classBranches()
{
    QCoro::Task<std::optional<Json>> reading = readAll(QStringLiteral("/api/branches/"));
    const std::optional<Json> branches = co_await std::move(reading);
    if (!branches)
        co_return std::nullopt;
    co_return choicesOf(*branches, &access(), QStringLiteral("memberships"));
}

QCoro::Task<std::optional<MemberClassDesk::ClassChoices>> MemberClassDesk::prepareClass(QString branchId)
{
    // The check is obtained before the first await and asked again after each read, so an answer
    // that arrives after the check has turned false is dropped.
    const std::function<bool()> same = stillSame();
    QCoro::Task<std::optional<Json>> readingStaff = readAll(member_class_rules::staffOptionsPath(branchId));
    const std::optional<Json> staff = co_await std::move(readingStaff);
    if (!staff || !same())
        co_return std::nullopt;
    QCoro::Task<std::optional<Json>> readingOffers = readAll(membership_requests::activeOffersPath());
    const std::optional<Json> offers = co_await std::move(readingOffers);
    if (!offers || !same())
        co_return std::nullopt;
    ClassChoices choices;
    // The id is made once per preparation, so every body built from these choices carries the same
    // one.
    choices.id = newClientId();
    choices.branch = branchId;
    choices.instructors = choicesOf(*staff);
    Json ofBranch = Json::array();
    for (const Json &offer : *offers) {
        // The offers are read without a branch filter, so those of other branches are left out
        // here.
        if (json::textAt(offer, "branch") == branchId)
            ofBranch.push_back(offer);
    }
    // The empty id stands for no particular offer, and classBody later turns it into null. Two
    // offers in the branch therefore give three choices.
    choices.offers = Json::array({Json{{"id", ""}, {"name", "Any paid valid membership at this branch"}}});
    for (Json &choice : choicesOf(ofBranch))
        choices.offers.push_back(std::move(choice));
    co_return choices;
}

QCoro::Task<std::optional<MemberClassDesk::PlaceChoices>> MemberClassDesk::preparePlace(Json session)
{
    const std::function<bool()> same = stillSame();
    QCoro::Task<std::optional<Json>> reading = readAll(membership_requests::quotePath());
    const std::optional<Json> enrollments = co_await std::move(reading);
    if (!enrollments || !same())
        co_return std::nullopt;
    co_return PlaceChoices{newClientId(), member_class_rules::placeChoices(*enrollments, session)};
}

QCoro::Task<std::optional<QByteArray>> MemberClassDesk::roster(Json session)
{
    QCoro::Task<std::optional<QByteArray>> fetching = document(member_class_rules::rosterPath(json::textAt(session, "id")));
    co_return co_await std::move(fetching);
}
