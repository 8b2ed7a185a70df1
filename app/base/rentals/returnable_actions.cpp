/*
 * Builds the dialogs behind the containers desk without sending anything. Each function reads JSON
 * rows and returns an ActionForm whose build lambda runs later, on the values the user entered.
 * The lambda copies those values, checks whole-number fields through wholeNumber and adds keys the
 * user never sees, such as ids and revisions. Those extra keys are captured by value when the form
 * is made, so building the same form twice gives the same id both times.
 */
#include "base/rentals/returnable_actions.h"

#include <QRegularExpression>

#include "base/rentals/returnable_desk_rules.h"
#include "base/util/app_error.h"

namespace {

std::string s(const QString &text)
{
    return json::toStd(text);
}

Json option(const Json &id, const QString &name)
{
    Json choice = Json::object();
    choice["id"] = id;
    choice["name"] = s(name);
    return choice;
}

}  // namespace

namespace returnable_actions {

qint64 wholeNumber(const Json &value, const QString &label)
{
    // The text is trimmed before matching, so " 12 " passes while "1 2", "1.5" and an empty text
    // do not. A sign is kept: "-2" returns -2 and "+3" returns 3.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = json::text(value).trimmed();
    // Starts false so that two failures share one throw. A text that misses the pattern never
    // reaches toLongLong and leaves ok untouched, while "9223372036854775808" matches the pattern
    // but exceeds 64 bits, and toLongLong reports that through ok.
    bool ok = false;
    const qint64 number = pattern.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw AppError(QStringLiteral("%1 must be a whole number.").arg(label));
    return number;
}

ActionForm reserve(const Json &pools, const CompactList &customers, const QString &id)
{
    Json poolChoices = Json::array();
    for (const Json &pool : pools) {
        // Compared with the JSON boolean, so a text "true" does not count as active and the pool
        // is left out of the choices.
        if (json::at(pool, "active") != Json(true))
            continue;
        // The id is handed over as the JSON value it was read as, not as text, so the body later
        // carries the same type. The label gathers what is needed to choose, for example "Cylinder
        // · Main · Available 4 · Security 500 each".
        poolChoices.push_back(option(json::at(pool, "id"),
                                     json::textAt(pool, "name") + QStringLiteral(" · ") + json::textAt(pool, "branch_name")
                                         + QStringLiteral(" · Available ") + json::textAt(pool, "available")
                                         + QStringLiteral(" · Security ") + json::textAt(pool, "deposit_per_unit")
                                         + QStringLiteral(" each")));
    }

    ActionForm form;
    form.title = QStringLiteral("Reserve containers for customer");
    form.endpoint = QStringLiteral("/api/industry/returnables/loans/");
    // The field keys are also the keys of the request body. The lambda below looks up "quantity"
    // by the same word, so renaming a key here means renaming it there too.
    form.fields = {ActionField::select(QStringLiteral("pool"), QStringLiteral("Container pool"), poolChoices),
                   ActionField::customerSelect(QStringLiteral("customer"), QStringLiteral("Customer"), customers),
                   ActionField::number(QStringLiteral("quantity"), QStringLiteral("Quantity"), Json("1"))};
    form.explanation = QStringLiteral("Reserve first, receive the agreed refundable security, then issue. Record "
                                      "refill/product sales separately in Checkout.");
    // The id is copied into the lambda because the builder outlives this call and its reference
    // parameters. The pool and customer pass through as they were collected.
    form.build = [id](const Json &values) {
        Json body = values;
        // A bad quantity throws out of the builder, so no body is returned at all.
        body["quantity"] = wholeNumber(json::at(values, "quantity"), QStringLiteral("Quantity"));
        body["id"] = s(id);
        return body;
    };
    return form;
}

ActionForm createPool(const Json &branches, const QString &id)
{
    Json choices = Json::array();
    // Every branch passed in becomes a choice; narrowing the list by access is done by
    // ReturnableDesk::createPool before this call.
    for (const Json &branch : branches)
        choices.push_back(option(json::at(branch, "id"), json::textAt(branch, "name")));
    ActionForm form;
    form.title = QStringLiteral("Register reusable containers");
    form.endpoint = QStringLiteral("/api/industry/returnables/pools/");
    form.fields = {ActionField::select(QStringLiteral("branch"), QStringLiteral("Branch"), choices),
                   ActionField::text(QStringLiteral("name"), QStringLiteral("Container name / size"), Json("")),
                   ActionField::number(QStringLiteral("opening_quantity"), QStringLiteral("Physical opening quantity"), Json("0")),
                   ActionField::number(QStringLiteral("deposit_per_unit"), QStringLiteral("Refundable security per container"),
                                       Json("0"))};
    form.explanation = QStringLiteral("Reusable containers are tracked separately from saleable refill goods. Opening "
                                      "quantities create custody stock, not sales or expenses.");
    form.build = [id](const Json &values) {
        Json body = values;
        // Only the opening quantity has to be whole. The security per container stays as entered,
        // so an amount such as "2.50" is not refused here.
        body["opening_quantity"] =
            wholeNumber(json::at(values, "opening_quantity"), QStringLiteral("Physical opening quantity"));
        body["id"] = s(id);
        return body;
    };
    return form;
}

ActionForm poolAction(const Json &pool, const QString &operationId)
{
    // Each pair holds the key sent as "action" and the label shown for it. Labels are decoded with
    // fromLatin1, so a character outside Latin-1 would come out garbled.
    static const QList<std::pair<const char *, const char *>> actions = {
        {"add", "Add physically received containers"},
        {"remove", "Remove available containers"},
        {"quarantine", "Move available units to quarantine"},
        {"release", "Release inspected units from quarantine"},
        {"rate", "Change security for future reservations"},
        {"deactivate", "Stop new reservations"},
        {"activate", "Allow new reservations"},
    };
    Json choices = Json::array();
    for (const auto &[key, label] : actions)
        choices.push_back(option(Json(key), QString::fromLatin1(label)));
    ActionForm form;
    form.title = QStringLiteral("Container pool adjustment");
    form.endpoint = returnable_desk::poolActionAddress(pool);
    // All four fields are present whichever action is chosen. The security field starts at the
    // pool's current rate, so leaving it alone sends that same rate back.
    form.fields = {ActionField::select(QStringLiteral("action"), QStringLiteral("Action"), choices, Json("add")),
                   ActionField::number(QStringLiteral("quantity"), QStringLiteral("Quantity (for physical movements)"), Json("1")),
                   ActionField::number(QStringLiteral("deposit_per_unit"), QStringLiteral("Future per-unit security (rate action)"),
                                       Json(s(json::textAt(pool, "deposit_per_unit")))),
                   ActionField::text(QStringLiteral("reason"), QStringLiteral("Required reason"), Json(""))};
    form.explanation = QStringLiteral("Changes are audited. Existing customer security agreements keep their "
                                      "snapshotted rate. This does not post a purchase or expense.");
    // Taken from the row the user was looking at and copied, so the body names that state of the
    // pool even if the list is reloaded while the form is open.
    const Json revision = json::at(pool, "revision");
    form.build = [operationId, revision](const Json &values) {
        Json body = values;
        // Parsed for every action, so "rate" or "deactivate" also needs a whole number here; the
        // initial "1" satisfies that when the field is not touched.
        body["quantity"] = wholeNumber(json::at(values, "quantity"), QStringLiteral("Quantity"));
        // Here and in custody the fresh id goes under "operation_id" beside the revision of an
        // existing row, whereas reserve, createPool and deposit send theirs as "id".
        body["operation_id"] = s(operationId);
        body["revision"] = revision;
        return body;
    };
    return form;
}

ActionForm custody(const Json &loan, const QString &action, const QString &operationId)
{
    // The action must be "issue", "return" or "cancel". It is also the last part of the endpoint,
    // while the title falls back to the cancel wording for anything that is not one of the first
    // two.
    const bool returning = action == QLatin1String("return");
    ActionForm form;
    form.title = returning ? QStringLiteral("Receive returned containers")
                 : action == QLatin1String("issue") ? QStringLiteral("Issue containers")
                                                     : QStringLiteral("Cancel unissued reservation");
    form.endpoint = returnable_desk::loanAddress(loan, action);
    // This assignment replaces the whole list, so it has to come before the reason field is
    // appended below. Issuing and cancelling skip it and show the reason alone.
    if (returning)
        form.fields = {ActionField::number(QStringLiteral("quantity"), QStringLiteral("Physically returned quantity"), Json("1")),
                       ActionField::boolean(QStringLiteral("quarantine"), QStringLiteral("Damaged / needs inspection"), Json(false))};
    form.fields << ActionField::text(QStringLiteral("reason"), QStringLiteral("Reason / custody note"), Json(""));
    form.explanation = json::textAt(loan, "customer_name") + QStringLiteral(" · ") + json::textAt(loan, "name")
                       + QStringLiteral(" · Outstanding ") + json::textAt(loan, "outstanding")
                       + QStringLiteral(". Security refunds are recorded separately after returns.");
    const Json revision = json::at(loan, "revision");
    form.build = [operationId, revision, returning](const Json &values) {
        Json body = values;
        // Guarded because the issue and cancel forms have no quantity field to parse.
        if (returning)
            body["quantity"] = wholeNumber(json::at(values, "quantity"), QStringLiteral("Physically returned quantity"));
        body["operation_id"] = s(operationId);
        body["revision"] = revision;
        return body;
    };
    return form;
}

ActionForm deposit(const Json &loan, bool refund, const QString &id, const std::optional<QString> &shift)
{
    Json methods = Json::array();
    methods.push_back(option(Json("cash"), QStringLiteral("Cash")));
    methods.push_back(option(Json("mpesa"), QStringLiteral("M-Pesa (manual)")));
    methods.push_back(option(Json("bank"), QStringLiteral("Bank (manual)")));
    methods.push_back(option(Json("card"), QStringLiteral("Card (manual)")));
    ActionForm form;
    form.title = refund ? QStringLiteral("Refund released security") : QStringLiteral("Receive refundable security");
    // Receiving and refunding post to the same address; "kind" in the body tells them apart.
    form.endpoint = returnable_desk::loanAddress(loan, QStringLiteral("deposits"));
    // The amount starts empty, so no figure is suggested, and it is sent as entered without the
    // whole-number check, which would refuse cents.
    form.fields = {ActionField::number(QStringLiteral("amount"), QStringLiteral("Amount"), Json("")),
                   ActionField::select(QStringLiteral("method"), QStringLiteral("Payment method"), methods, Json("cash")),
                   ActionField::text(QStringLiteral("reference"), QStringLiteral("Noncash reference / note"), Json(""))};
    form.explanation = QStringLiteral("Security held: ") + json::textAt(loan, "held") + QStringLiteral(". Released/refundable: ")
                       + json::textAt(loan, "refundable")
                       + QStringLiteral(". This is refundable custody money, not revenue. Cash requires your open shift "
                                        "in the same branch. Noncash entries are manually recorded.");
    form.build = [id, refund, shift](const Json &values) {
        Json body = values;
        body["id"] = s(id);
        body["kind"] = refund ? "refunded" : "received";
        // The key is present in both cases: the shift id as text, or JSON null when there is none.
        // The chosen payment method plays no part in this.
        body["shift"] = shift ? Json(s(*shift)) : Json();
        return body;
    };
    return form;
}

}  // namespace returnable_actions
