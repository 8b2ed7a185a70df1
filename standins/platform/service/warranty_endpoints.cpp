/*
 * Serves the HTTP routes for warranty coverage and for claims made against it, keeping both as
 * JSON records in the store of the request's business. Coverage starts from a sale: saleOptions
 * numbers the eligible lines of a receipt, and registerCoverage turns such a number back into the
 * sale line, checks the serial and stores a registration. A claim refers to a registration and
 * copies its descriptive fields, then moves through the states that claimStates allows, gathering
 * one event per step. Voiding ties the two together, since a registration can't be voided while
 * claimOpen holds for one of its claims. Handlers refuse bad input by throwing, before they write
 * anything.
 */
#include "warranty_endpoints.h"

#include "common/error_texts.h"
#include "platform/sale_amount.h"

using namespace service_rules;

namespace {

const QString Registrations = QString::fromLatin1(WarrantyEndpoints::RegistrationKind);
const QString Claims = QString::fromLatin1(WarrantyEndpoints::ClaimKind);
const QString Sales = QStringLiteral("sales");

// Decides whether a claim blocks the voiding of its registration. Only "closed" and "rejected"
// count as finished, so an approved or resolved claim still blocks until it is moved to "closed",
// and so does a status this code doesn't know.
bool claimOpen(const Json &claim)
{
    const QString status = json_value::stringAt(claim, "status");
    return status != QLatin1String("closed") && status != QLatin1String("rejected");
}

// A whole number sent as a JSON integer; nothing for anything else (text, fractions, null).
std::optional<qint64> integerAt(const Json &body, const char *field)
{
    // The fallback Json() is a temporary; binding it to a const reference keeps it alive to the
    // end of the function. A missing field therefore reads as null and fails the integer test
    // below, just as 30.0 or "30" does.
    const Json &value = body.value(field, Json());
    if (!value.is_number_integer())
        return std::nullopt;
    return value.get<qint64>();
}

}  // namespace

// The transition table for claims. The longest path is received, in_assessment, approved,
// resolved, closed; a rejection from either of the first two states leads straight to closed. The
// result is stored in the claim as next_states, which claimState later checks, so a change here
// reaches an existing claim only at its next transition.
Json WarrantyEndpoints::claimStates(const QString &status)
{
    if (status == QLatin1String("received"))
        return Json::array({"in_assessment", "rejected"});
    if (status == QLatin1String("in_assessment"))
        return Json::array({"approved", "rejected"});
    if (status == QLatin1String("approved"))
        return Json::array({"resolved"});
    if (status == QLatin1String("rejected") || status == QLatin1String("resolved"))
        return Json::array({"closed"});
    // "closed" and unknown states end up here; an empty array means no further move is accepted.
    return Json::array();
}

void WarrantyEndpoints::install(HttpRouter &router)
{
    // Binds a member function to a pattern. The stored lambda copies the handler pointer but holds
    // only a raw this, so this object must outlive the router's use of its routes. The router
    // reference is used only while install runs.
    const auto route = [this, &router](const QList<QByteArray> &methods, const char *pattern,
                                       HttpReply (WarrantyEndpoints::*handler)(const HttpRequest &) const) {
        router.add(methods, QString::fromLatin1(pattern),
                   [this, handler](const HttpRequest &request) { return (this->*handler)(request); });
    };
    // One pattern serves two methods, so the choice is made inside the handler: GET lists, and the
    // only other registered method, POST, creates.
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/warranties/registrations/"),
               [this](const HttpRequest &request) {
                   return request.method() == "GET" ? registrations(request) : registerCoverage(request);
               });
    route({"POST"}, "/api/industry/warranties/registrations/{id}/void/",
          &WarrantyEndpoints::voidRegistration);
    route({"GET"}, "/api/industry/warranties/registrations/{id}/document/", &WarrantyEndpoints::document);
    route({"GET"}, "/api/industry/warranties/sale-options/", &WarrantyEndpoints::saleOptions);
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/warranties/claims/"),
               [this](const HttpRequest &request) {
                   return request.method() == "GET" ? claims(request) : receiveClaim(request);
               });
    route({"POST"}, "/api/industry/warranties/claims/{id}/state/", &WarrantyEndpoints::claimState);
}

HttpReply WarrantyEndpoints::registrations(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    QList<Json> found;
    // An empty search keeps every registration; otherwise the text may occur anywhere in the
    // serial or the receipt, in any letter case. Matches are moved into the result, so the loop
    // variable must not be read after the append.
    for (Json &registration : m_context.all(scope.business, Registrations)) {
        if (search.isEmpty()
            || json_value::stringAt(registration, "serial").contains(search, Qt::CaseInsensitive)
            || json_value::stringAt(registration, "receipt").contains(search, Qt::CaseInsensitive))
            found.append(std::move(registration));
    }
    return m_context.page(std::move(found), request);
}

// Decides whether a sale line can carry coverage, for both the offered options and the later
// registration, so the two agree. It reads the product record as it stands now, not a copy from
// the time of sale: a product that is gone, is a service or has no serial_tracking makes the line
// ineligible.
bool WarrantyEndpoints::eligible(const QString &business, const Json &line) const
{
    const std::optional<Json> product =
        m_context.find(business, QStringLiteral("products"), reference(line, "product"));
    return product && json_value::stringAt(*product, "item_kind") != QLatin1String("service")
           && product->value("serial_tracking", false);
}

HttpReply WarrantyEndpoints::saleOptions(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const QString receipt = request.queryValue(QStringLiteral("receipt")).trimmed();
    QList<Json> options;
    const QList<Json> sales = m_context.all(scope.business, Sales);
    // An empty receipt ends the loop at once and gives an empty page instead of every sale. The
    // receipt must match exactly here, unlike the partial search in registrations.
    for (qsizetype index = 0; index < sales.size() && !receipt.isEmpty(); ++index) {
        const Json &sale = sales.at(index);
        if (json_value::stringAt(sale, "receipt") != receipt)
            continue;
        const Json branch =
            m_context.find(scope.business, QStringLiteral("branches"), reference(sale, "branch"))
                .value_or(Json::object());
        const Json &lines = sale.value("lines", Json::array());
        for (qsizetype line = 0; line < qsizetype(lines.size()); ++line) {
            if (!eligible(scope.business, lines.at(line)))
                continue;
            // record can be used without a check for absence because eligible has just found this
            // same product.
            const Json product = m_context.record(scope.business, QStringLiteral("products"),
                                                  reference(lines.at(line), "product"));
            Json option = Json::object();
            // The id is built from the sale's position in the whole sales list, not among the
            // matching receipts, because registerCoverage uses that position as an offset into the
            // list. Filtering the list before numbering would make the ids point at other sales.
            option["id"] = saleLineId(index, line);
            option["description"] = product.value("display_name", product.value("name", Json("")));
            option["quantity"] = lines.at(line).value("quantity", Json(""));
            option["branch_name"] = branch.value("name", Json(""));
            options.append(std::move(option));
        }
    }
    return m_context.page(std::move(options), request);
}

// Validates in two rounds. The first covers the fields and the sale line, the second the serial
// and the id; each round collects its errors so that they are reported together. Only managers may
// register coverage.
HttpReply WarrantyEndpoints::registerCoverage(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "id",
        [&] {
            Json errors = Json::object();
            const QString id = requiredText(body, "id", errors);
            const QString serial = requiredText(body, "serial", errors, 100);
            const QString terms = requiredText(body, "terms", errors, 1000);
            const std::optional<qint64> days = integerAt(body, "coverage_days");
            // Both bounds are accepted. The test for a missing value comes first, so the number is
            // read only when there is one.
            if (!days || *days < 1 || *days > 3650)
                addError(errors, "coverage_days",
                         QStringLiteral("Enter a whole number of days from 1 to 3650."));
            const std::optional<qint64> saleLine = integerAt(body, "sale_line");
            std::optional<Json> sale;
            Json line;
            if (saleLine && *saleLine > 0) {
                // Splits the number into a sale offset and a line index: 2003 gives offset 2 and
                // index 3 - 1 = 2, the third line of the third sale. A remainder of 0, as in 2000,
                // gives index -1 and is refused. This must stay the inverse of saleLineId, and the
                // offset must count sales in the same order as saleOptions does.
                const QList<Json> found =
                    m_context.records().list(scope.business, Sales, {}, *saleLine / 1000, 1);
                const qint64 lineIndex = *saleLine % 1000 - 1;
                if (!found.isEmpty() && lineIndex >= 0
                    && lineIndex < qint64(found.first().value("lines", Json::array()).size())) {
                    sale = found.first();
                    line = sale->at("lines").at(lineIndex);
                }
            }
            // The order matters: without a sale, line is still null and must not reach eligible.
            if (!sale || !eligible(scope.business, line))
                addError(errors, "sale_line",
                         QStringLiteral("Choose a serial-tracked item sold on this receipt."));
            // The first round has to stop here, since the code below dereferences sale and looks
            // up units by the line's product.
            refuseIfAny(errors);

            // The serial must be a unit of the line's product that left stock as sold.
            std::optional<Json> unit;
            // The search is limited to units of the sold product, so a serial that belongs to
            // another product is treated as not found. Letter case is ignored.
            for (const Json &candidate :
                 m_context.records().list(scope.business, QStringLiteral("serial_units"),
                                          {{QStringLiteral("product"), reference(line, "product")}}, 0, -1)) {
                if (json_value::stringAt(candidate, "serial").compare(serial, Qt::CaseInsensitive) == 0)
                    unit = candidate;
            }
            if (!unit || json_value::stringAt(*unit, "status") != QLatin1String("sold"))
                addError(errors, "serial", QStringLiteral("This serial was not sold as this item."));
            // Only registrations that aren't voided block the serial, so a unit can be registered
            // again once its earlier coverage has been voided. The comparison ignores case, like
            // the unit lookup, so "ab1" can't be added beside "AB1".
            for (const Json &other : m_context.all(scope.business, Registrations)) {
                if (json_value::stringAt(other, "serial").compare(serial, Qt::CaseInsensitive) == 0
                    && other.value("voided_at", Json()).is_null())
                    addError(errors, "serial", QStringLiteral("This serial already has active coverage."));
            }
            if (m_context.find(scope.business, Registrations, id))
                addError(errors, "id", QStringLiteral("A record with this id already exists."));
            refuseIfAny(errors);

            // Coverage runs from the day of the sale, not of the registration. recorded_at is used
            // only when occurred_at is missing altogether, and if no time can be read the coverage
            // starts today. The time is turned into a local date first, because a sale near
            // midnight may fall on another day in UTC.
            const std::optional<QDateTime> soldAt =
                readTime(sale->value("occurred_at", sale->value("recorded_at", Json())));
            const QDate start = soldAt ? ServiceContext::localDate(*soldAt) : m_context.today();
            const Json branch =
                m_context.find(scope.business, QStringLiteral("branches"), reference(*sale, "branch"))
                    .value_or(Json::object());
            Json registration = Json::object();
            registration["id"] = s(id);
            registration["sale_line"] = *saleLine;
            registration["sale"] = sale->at("id");
            registration["receipt"] = sale->value("receipt", Json(""));
            registration["product"] = line.value("product", Json());
            registration["description"] = unit->value("product_name", Json(""));
            // Takes the serial as the stock unit spells it, not as it was typed, so records keep
            // one spelling although the match ignored case.
            registration["serial"] = unit->value("serial", Json(""));
            registration["branch_name"] = branch.value("name", Json(""));
            registration["coverage_days"] = *days;
            registration["starts_on"] = s(start.toString(Qt::ISODate));
            // Coverage of 30 days from 1 March ends on 31 March. receiveClaim still accepts a
            // claim on that last day.
            registration["ends_on"] = s(start.addDays(*days).toString(Qt::ISODate));
            registration["terms"] = s(terms);
            // The explicit null marks active coverage; voidRegistration replaces it with a time,
            // and the other handlers test it with is_null.
            registration["voided_at"] = nullptr;
            registration["created_at"] = s(m_context.clock().nowText());
            return m_context.insert(scope.business, Registrations, std::move(registration));
        },
        201);
}

// Marks coverage as voided but keeps the record, so it still appears in lists and its document can
// still be printed. The transaction opens before the record is read, so the checks and the save
// belong together, and a refusal thrown on the way leaves before the commit.
HttpReply WarrantyEndpoints::voidRegistration(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    SqliteTransaction transaction(m_context.db());
    Json registration = m_context.record(scope.business, Registrations, request.param(QStringLiteral("id")));
    // Compares the request with the record as just read, before any change is made to it.
    checkRevision(body, registration);
    if (!registration.value("voided_at", Json()).is_null())
        throw refusal("non_field_errors", QStringLiteral("This coverage was already voided."));
    Json errors = Json::object();
    const QString reason = requiredText(body, "reason", errors, 240);
    refuseIfAny(errors);
    // Scans all claims of the business, as a registration holds no list of its own claims; the
    // link is only the claim's warranty field.
    for (const Json &claim : m_context.all(scope.business, Claims)) {
        if (reference(claim, "warranty") == reference(registration, "id") && claimOpen(claim))
            throw refusal("non_field_errors", QStringLiteral("Resolve open claims first."));
    }
    registration["voided_at"] = s(m_context.clock().nowText());
    registration["void_reason"] = s(reason);
    registration = m_context.save(scope.business, Registrations, std::move(registration));
    transaction.commit();
    return HttpReply::json(200, registration);
}

HttpReply WarrantyEndpoints::document(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json registration =
        m_context.record(scope.business, Registrations, request.param(QStringLiteral("id")));
    QStringList lines = {
        json_value::stringAt(registration, "description"),
        QStringLiteral("Serial: ") + json_value::stringAt(registration, "serial"),
        QStringLiteral("Receipt: ") + json_value::stringAt(registration, "receipt"),
        QStringLiteral("Coverage: %1 to %2")
            .arg(json_value::stringAt(registration, "starts_on"),
                 json_value::stringAt(registration, "ends_on")),
        QStringLiteral("Terms: ") + json_value::stringAt(registration, "terms"),
    };
    // Voided coverage still produces a document, with an added line that gives the reason.
    if (!registration.value("voided_at", Json()).is_null())
        lines.append(QStringLiteral("VOID: ") + json_value::stringAt(registration, "void_reason"));
    return pdf(QStringLiteral("Warranty ") + json_value::stringAt(registration, "serial"), lines);
}

HttpReply WarrantyEndpoints::claims(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    return m_context.page(m_context.all(scope.business, Claims), request);
}

// Opens a claim on coverage that is neither voided nor past its end. Unlike registering, voiding
// and changing a claim's state, this doesn't ask for a manager.
HttpReply WarrantyEndpoints::receiveClaim(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(
        scope, request, body, "id",
        [&] {
            Json errors = Json::object();
            const QString id = requiredText(body, "id", errors);
            const QString issue = requiredText(body, "issue", errors, 1000);
            const std::optional<Json> registration =
                m_context.referenced(scope.business, Registrations, body, "warranty", errors);
            // Must come before the checks below, which dereference registration; it is empty when
            // the reference could not be resolved.
            refuseIfAny(errors);
            // Voiding is tested first, so coverage that is both voided and expired reports only
            // the voiding. Expiry uses a strict comparison, which keeps the last day valid. An
            // ends_on that can't be parsed gives an invalid QDate, which sorts before today and is
            // refused as ended.
            if (!registration->value("voided_at", Json()).is_null())
                addError(errors, "warranty", QStringLiteral("This coverage was voided."));
            else if (QDate::fromString(json_value::stringAt(*registration, "ends_on"), Qt::ISODate)
                     < m_context.today())
                addError(errors, "warranty",
                         QStringLiteral("This coverage ended on %1.")
                             .arg(json_value::stringAt(*registration, "ends_on")));
            if (m_context.find(scope.business, Claims, id))
                addError(errors, "id", QStringLiteral("A record with this id already exists."));
            refuseIfAny(errors);

            // The history begins with the receipt itself, and the reported issue serves as its
            // note, so events is never empty for a claim created here.
            Json event = Json::object();
            event["to"] = "received";
            event["note"] = s(issue);
            event["actor"] = s(m_context.actorName(scope));
            Json claim = Json::object();
            claim["id"] = s(id);
            claim["reference"] = s(m_context.nextReference(scope.business, Claims, QStringLiteral("WC")));
            claim["warranty"] = registration->at("id");
            // These fields are copied from the registration, so the claims list can show them
            // without looking it up.
            claim["description"] = registration->value("description", Json(""));
            claim["serial"] = registration->value("serial", Json(""));
            claim["receipt"] = registration->value("receipt", Json(""));
            claim["issue"] = s(issue);
            claim["status"] = "received";
            claim["events"] = Json::array({std::move(event)});
            claim["next_states"] = claimStates(QStringLiteral("received"));
            claim["created_at"] = s(m_context.clock().nowText());
            return m_context.insert(scope.business, Claims, std::move(claim));
        },
        201);
}

// Moves a claim one step and appends the step to its history. The caller supplies operation_id for
// this request, separate from the claim's id in the path, because one claim goes through several
// such operations.
HttpReply WarrantyEndpoints::claimState(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            Json claim = m_context.record(scope.business, Claims, request.param(QStringLiteral("id")));
            checkRevision(body, claim);
            Json errors = Json::object();
            // Called only for the error it records when the field is missing; the text itself
            // isn't needed here.
            requiredText(body, "operation_id", errors);
            const QString note = requiredText(body, "note", errors, 1000);
            const QString status = json_value::stringAt(body, "status");
            bool allowed = false;
            // The permitted moves come from the claim's stored next_states, not from a fresh call
            // to claimStates. A claim in "received" accepts "in_assessment" or "rejected", while
            // "approved" is refused; an empty or missing list refuses everything.
            for (const Json &next : claim.value("next_states", Json::array()))
                allowed = allowed || json_value::text(next) == status;
            if (!allowed)
                addError(errors, "status",
                         QStringLiteral("\"%1\" is not an allowed next state.").arg(words(status)));
            refuseIfAny(errors);

            Json event = Json::object();
            event["to"] = s(status);
            event["note"] = s(note);
            event["actor"] = s(m_context.actorName(scope));
            Json events = claim.value("events", Json::array());
            events.push_back(std::move(event));
            claim["status"] = s(status);
            claim["events"] = std::move(events);
            // Has to be renewed together with status, or the next request would be checked against
            // the moves of the previous state.
            claim["next_states"] = claimStates(status);
            return m_context.save(scope.business, Claims, std::move(claim));
        },
        200);
}
