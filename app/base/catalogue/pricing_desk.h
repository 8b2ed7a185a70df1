#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/desk_kit/desk_model.h"
#include "base/util/json.h"

// The "Approved prices" page without widgets: the business's approved price rules page by page
// with the workspace map, the choices the approve form offers, and the bodies it sends.
class PricingDesk : public DeskModel {
    Q_OBJECT
public:
    static constexpr const char *RulesPath = "/api/industry/pricing/rules/";

    explicit PricingDesk(Inputs inputs, QObject *parent = nullptr);

    bool administrator() const { return role() == QLatin1String("administrator"); }

    QCoro::Task<> load(bool more = false);

    // What the approve form offers, read in this order: the branches that run approved prices
    // by the last workspace map, the goods that are not archived (shown by productLabel), and
    // every customer (the form offers "All customers" as the choice of none). Nothing (with the
    // error line set) when a read fails.
    struct ApproveChoices {
        Json branches;
        CompactList products;
        CompactList customers;
    };
    QCoro::Task<std::optional<ApproveChoices>> approveChoices();

    // "name · Minimum price" (the name alone without a minimum): how the approve form shows a
    // product.
    static QString productLabel(const Json &product);

    // The body of a new rule: the form's values in field order, then the id, with the "All
    // customers" choice sent as null in its place.
    static Json approveBody(const Json &values, const QString &id);
    // The body of a stop or enable: the reason, the operation id, the rule's revision as listed
    // and the opposite of its state (a rule not plainly enabled is enabled).
    static Json stateBody(const Json &values, const QString &operationId, const Json &rule);
    static QString statePath(const Json &rule);
    static bool enabled(const Json &rule) { return json::at(rule, "active") == Json(true); }

    // The card's lines: "name · product", then branch, customer, minimum and price, then the
    // validity window in local time and the state.
    static QString titleLine(const Json &rule);
    static QString termsLine(const Json &rule);
    static QString validityLine(const Json &rule);
};
