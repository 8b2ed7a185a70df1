#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "base/session/branch_access.h"
#include "base/util/json.h"

// The state of the offer form of the memberships desk, widget-free: the branches and charge
// services it offers, the values typed so far and the body it sends. A new offer starts with a
// 30-day term, unlimited visits, no fee, tax "0" included in the fee, available, billed through
// the shared membership fees service.
class MembershipOfferForm {
public:
    struct Choice {
        QString id;
        QString name;
    };

    // The branches the desk's workspace map allows for memberships and the catalogue's services
    // that are not archived; with an offer, the form edits it.
    MembershipOfferForm(const Json &branches, const Json &products, const BranchAccess &access,
                        std::optional<Json> offer);

    bool editing() const { return m_offer.has_value(); }
    // Editing an offer whose branch is not among the allowed ones is refused.
    bool branchAllowed() const;

    const QList<Choice> &branchChoices() const { return m_branches; }
    // The shared entry (empty id), the offer's service when it is no longer offered, then the
    // services offered.
    QList<Choice> serviceChoices() const;
    // Tax inputs are shown only without a dedicated service.
    bool showsTaxInputs() const { return service.isEmpty(); }

    // The body in the platform's key order. Throws AppError for a missing branch or name and for
    // a term or allowance that is not a whole number.
    Json body(const QString &clientId) const;

    // What the user chose and typed; the texts are trimmed when the body is built.
    QString branch;
    QString service;
    QString name;
    QString days = QStringLiteral("30");
    QString visits = QStringLiteral("0");
    QString price;
    QString taxRate = QStringLiteral("0");
    bool taxInclusive = true;
    bool active = true;

    static constexpr const char *SharedServiceName = "Create / reuse shared membership fees service";
    static constexpr const char *UnavailableServiceName = "Current charge service (unavailable; choose a replacement)";

private:
    std::optional<Json> m_offer;
    QList<Choice> m_branches;
    QList<Choice> m_services;
};
