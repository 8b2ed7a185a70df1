#include "base/memberships/membership_desk.h"

#include <QPointer>
#include <QUuid>

#include "base/memberships/membership_requests.h"
#include "base/util/desk_document.h"
#include "core/api.h"
#include "core/app_error.h"
#include "core/clock.h"
#include "core/session.h"

namespace {

QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool contains(const Json &records, const QString &id)
{
    for (const Json &record : records) {
        if (json::textAt(record, "id") == id)
            return true;
    }
    return false;
}

}  // namespace

MembershipDesk::MembershipDesk(Inputs inputs, QObject *parent) : QObject(parent), m_inputs(std::move(inputs))
{
    m_list.setChanged([this] { Q_EMIT changed(); });
}

std::function<bool()> MembershipDesk::stillSame()
{
    const QPointer<MembershipDesk> self(this);
    const std::shared_ptr<Api> api = m_inputs.api;
    const QPointer<Session> session(m_inputs.session);
    const bool withSession = m_inputs.session != nullptr;
    const std::optional<QString> business = api->businessId();
    return [self, api, session, withSession, business] {
        if (!self)
            return false;
        if (withSession && (!session || session->api() != api))
            return false;
        return api->businessId() == business;
    };
}

QString MembershipDesk::firstAddress() const
{
    switch (m_view) {
    case View::Members:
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
    m_view = view;
    m_list.clear();
    load();
}

QCoro::Task<> MembershipDesk::load(bool more)
{
    DeskList::Load request;
    request.firstAddress = firstAddress();
    request.more = more;
    request.paginationRefusal = QStringLiteral("Invalid pagination address");
    QCoro::Task<> loading = m_list.load(m_inputs.api, stillSame(), std::move(request), m_inputs.describe);
    co_await std::move(loading);
}

QCoro::Task<> MembershipDesk::afterDialog()
{
    const std::function<bool()> same = stillSame();
    try {
        if (m_inputs.refreshSession) {
            QCoro::Task<> refreshing = m_inputs.refreshSession();
            co_await std::move(refreshing);
        }
    } catch (...) {
        if (same())
            m_list.setError(m_inputs.describe(std::current_exception()));
        co_return;
    }
    if (same()) {
        QCoro::Task<> loading = load();
        co_await std::move(loading);
    }
}

QCoro::Task<std::optional<MembershipDesk::QuoteChoices>> MembershipDesk::prepareQuote(Json previous)
{
    const std::function<bool()> same = stillSame();
    try {
        QCoro::Task<Json> loadingOffers = m_inputs.api->list(membership_requests::activeOffersPath());
        Json offers = co_await std::move(loadingOffers);
        if (!same())
            co_return std::nullopt;
        QCoro::Task<Json> loadingCustomers = m_inputs.api->list(QStringLiteral("/api/customers/"));
        Json customers = co_await std::move(loadingCustomers);
        if (!same())
            co_return std::nullopt;

        QuoteChoices choices;
        choices.today = Clock::instance().now().toLocalTime().date();
        choices.latestStart = membership_quote::latestStart(choices.today);
        choices.start = membership_quote::startFor(previous, choices.today);
        if (previous.is_object()) {
            choices.offer = json::textAt(previous, "offer");
            choices.customer = json::textAt(previous, "customer");
        }
        // An offer no longer open for new terms must be chosen again.
        if (!contains(offers, choices.offer))
            choices.offer.clear();
        choices.offers = std::move(offers);
        choices.customers = std::move(customers);
        choices.id = newClientId();
        co_return choices;
    } catch (...) {
        if (same())
            m_list.setError(m_inputs.describe(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<MembershipOfferForm>> MembershipDesk::prepareOffer(std::optional<Json> offer)
{
    const std::function<bool()> same = stillSame();
    try {
        QCoro::Task<Json> loadingBranches = m_inputs.api->list(QStringLiteral("/api/branches/"));
        const Json branches = co_await std::move(loadingBranches);
        if (!same())
            co_return std::nullopt;
        QCoro::Task<Json> loadingProducts = m_inputs.api->list(QStringLiteral("/api/products/"));
        const Json products = co_await std::move(loadingProducts);
        if (!same())
            co_return std::nullopt;
        MembershipOfferForm form(branches, products, m_list.access(), std::move(offer));
        if (form.editing() && !form.branchAllowed())
            throw AppError(QStringLiteral("Review membership branch access before editing this membership offer."));
        co_return form;
    } catch (...) {
        if (same())
            m_list.setError(m_inputs.describe(std::current_exception()));
    }
    co_return std::nullopt;
}

void MembershipDesk::payAndActivate(const Json &enrollment)
{
    try {
        const Json map = membership_hand_over::map(enrollment);
        if (m_inputs.onCheckout)
            m_inputs.onCheckout(map);
    } catch (...) {
        m_list.setError(m_inputs.describe(std::current_exception()));
    }
}

QCoro::Task<std::optional<QByteArray>> MembershipDesk::statement(Json enrollment)
{
    const std::function<bool()> same = stillSame();
    try {
        QCoro::Task<QByteArray> fetching =
            desk_document::fetchPdf(m_inputs.api, membership_requests::statementPath(json::textAt(enrollment, "id")));
        QByteArray pdf = co_await std::move(fetching);
        if (same())
            co_return pdf;
    } catch (...) {
        if (same())
            m_list.setError(m_inputs.describe(std::current_exception()));
    }
    co_return std::nullopt;
}
