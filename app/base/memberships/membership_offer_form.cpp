/*
 * Turns the branch list, the catalogue and an optional existing offer into form state, and that
 * state back into a request body. The constructor filters the choices once and, when editing,
 * replaces the field defaults with the offer's values; body() reads the public fields as they
 * stand when it is called. The offer given at the start is kept unchanged, because
 * serviceChoices() still needs its service and body() its revision.
 */
#include "base/memberships/membership_offer_form.h"

#include <algorithm>

#include "base/util/whole_number.h"
#include "base/util/app_error.h"

MembershipOfferForm::MembershipOfferForm(const Json &branches, const Json &products, const BranchAccess &access,
                                         std::optional<Json> offer)
    : m_offer(std::move(offer))
{
    for (const Json &branch : branches) {
        // A branch dropped here is also unknown to branchAllowed(), so an offer of that branch
        // cannot be sent from this form.
        if (access.allows(json::at(branch, "id"), QStringLiteral("memberships")))
            m_branches.append({json::textAt(branch, "id"), json::textAt(branch, "name")});
    }
    for (const Json &product : products) {
        if (json::textAt(product, "item_kind") != QLatin1String("service") || json::at(product, "archived") == Json(true))
            continue;
        const QString shown = json::textAt(product, "display_name");
        m_services.append({json::textAt(product, "id"), shown.isEmpty() ? json::textAt(product, "name") : shown});
    }
    if (!m_offer)
        return;
    const Json &current = *m_offer;
    branch = json::textAt(current, "branch");
    service = json::textAt(current, "service");
    name = json::textAt(current, "name");
    days = json::textAt(current, "duration_days");
    visits = json::textAt(current, "visit_limit");
    price = json::textAt(current, "price");
    taxRate = json::textAt(current, "tax_rate");
    // Compared with false instead of converted, so a null value leaves the flag set.
    taxInclusive = json::at(current, "tax_inclusive") != Json(false);
    active = json::at(current, "active") != Json(false);
}

bool MembershipOfferForm::branchAllowed() const
{
    for (const Choice &choice : m_branches) {
        if (choice.id == branch)
            return true;
    }
    return false;
}

QList<MembershipOfferForm::Choice> MembershipOfferForm::serviceChoices() const
{
    QList<Choice> choices{{QString(), QString::fromLatin1(SharedServiceName)}};
    const QString starting = m_offer ? json::textAt(*m_offer, "service") : QString();
    const bool offered = std::any_of(m_services.begin(), m_services.end(),
                                     [&starting](const Choice &choice) { return choice.id == starting; });
    // Keeps the current service selectable when the catalogue no longer offers it. With s1 and s2
    // offered and an offer on s9, the ids are "", s9, s1, s2.
    if (!starting.isEmpty() && !offered)
        choices.append({starting, QString::fromLatin1(UnavailableServiceName)});
    return choices + m_services;
}

Json MembershipOfferForm::body(const QString &clientId) const
{
    if (branch.isEmpty() || !branchAllowed() || name.trimmed().isEmpty())
        throw AppError(QStringLiteral("Choose a branch and enter the offer name."));
    const long long term = whole_number::parse(days, QStringLiteral("Term in days"));
    const long long allowance = whole_number::parse(visits, QStringLiteral("Visit allowance"));

    Json body = Json::object();
    body["id"] = json::fromQString(clientId);
    body["branch"] = json::fromQString(branch);
    body["name"] = json::fromQString(name.trimmed());
    body["duration_days"] = term;
    body["visit_limit"] = allowance;
    body["price"] = json::fromQString(price.trimmed());
    body["active"] = active;
    // The tax keys go out only without a dedicated service, the same condition as
    // showsTaxInputs(), so hidden inputs are not sent.
    if (!service.isEmpty()) {
        body["service"] = json::fromQString(service);
    } else {
        body["tax_rate"] = json::fromQString(taxRate.trimmed());
        body["tax_inclusive"] = taxInclusive;
    }
    // The revision of the offer as it was given to the form; a new offer sends none.
    if (m_offer)
        body["revision"] = json::at(*m_offer, "revision");
    return body;
}
