/*
 * Simulates M-Pesa payment prompts for till sales and keeps each business's configuration for
 * them. Creating an attempt checks the sale, then stores it as pending together with the full
 * request and an outcome already chosen from the phone number. Nothing runs in the background:
 * looking at an attempt is what moves it on, and after a few looks it settles. Just the plain paid
 * outcome in the live environment posts the sale through the checkout. Keys that begin with an
 * underscore carry this state between requests and are removed from every answer.
 */
#include "platform/till/daraja_endpoints.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include "common/http_error.h"
#include "platform/checkout_endpoints.h"
#include "platform/checkout_sale.h"
#include "platform/receipt_endpoints.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

namespace {

using desk_rules::s;

const QString Attempts = QStringLiteral("daraja_attempts");
const QString Configurations = QStringLiteral("daraja_configurations");
// A fixed id, so a business has at most one configuration record.
const QString ConfigurationId = QStringLiteral("configuration");
// The first two looks leave an attempt pending; the third is the first that can settle it.
constexpr int PendingLooks = 2;
// Limits the answer of the listing; older attempts stay stored.
constexpr int ListedAttempts = 100;

QString text(const Json &record, const char *key)
{
    return desk_rules::textAt(record, key);
}

// What the prompt ends in, by the phone's last digit (the stand-in's rule, so that a test or a
// demo chooses its outcome by the number it types).
QString outcomeFor(const QString &phone)
{
    // Digits 0 to 3 pay, 4 and 5 fail, 6 and 7 stay pending, 8 and 9 need a review. So 0712345678
    // ends in paid_review.
    const int digit = phone.isEmpty() ? 0 : phone.back().digitValue();
    if (digit <= 3)
        return QStringLiteral("paid");
    if (digit <= 5)
        return QStringLiteral("failed");
    if (digit <= 7)
        return QStringLiteral("pending");
    return QStringLiteral("paid_review");
}

QString receiptNumber()
{
    static const char letters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
    QString number = QStringLiteral("SIM");
    for (int i = 0; i < 7; ++i)
        number += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return number;
}

// An empty value passes, so the settings can be saved in steps; the configuration just does not
// count as configured until they are filled.
bool digitsOnly(const QString &value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{5,10}$"));
    return value.isEmpty() || digits.match(value).hasMatch();
}

}  // namespace

DarajaEndpoints::DarajaEndpoints(DeskContext desks, CheckoutEndpoints &checkout, const ReceiptEndpoints &receipts)
    : m_desks(std::move(desks)), m_checkout(checkout), m_receipts(receipts)
{
}

// GET and POST on a single attempt both move it on; they differ in that POST must also carry a
// JSON object.
void DarajaEndpoints::install()
{
    HttpRouter &router = m_desks.server.router();
    router.add({"POST"}, QStringLiteral("/api/daraja/attempts/"),
               [this](const HttpRequest &request) { return create(request); });
    router.add({"GET"}, QStringLiteral("/api/daraja/attempts/"),
               [this](const HttpRequest &request) { return list(request); });
    router.add({"GET"}, QStringLiteral("/api/daraja/attempts/{id}/"),
               [this](const HttpRequest &request) { return look(request, false); });
    router.add({"POST"}, QStringLiteral("/api/daraja/attempts/{id}/"),
               [this](const HttpRequest &request) { return look(request, true); });
    router.add({"GET"}, QStringLiteral("/api/daraja/configuration/"),
               [this](const HttpRequest &request) { return configuration(request); });
    router.add({"PUT"}, QStringLiteral("/api/daraja/configuration/"),
               [this](const HttpRequest &request) { return saveConfiguration(request); });
    router.add({"POST"}, QStringLiteral("/api/daraja/check-connection/"),
               [this](const HttpRequest &request) { return checkConnection(request); });
}

Json DarajaEndpoints::storedConfiguration(const QString &environment, const QString &shortcode,
                                          const QString &destination, bool withCredentials)
{
    // Any text that is not empty makes the credentials count as saved, so a seeded business can be
    // configured without real ones.
    const QString credential = withCredentials ? QStringLiteral("saved-in-seed") : QString();
    return Json{{"id", s(ConfigurationId)},
                {"environment", s(environment)},
                {"account_type", "till"},
                {"shortcode", s(shortcode)},
                {"destination", s(destination)},
                {"consumer_key", s(credential)},
                {"consumer_secret", s(credential)},
                {"passkey", s(credential)},
                {"revision", 1}};
}

Json DarajaEndpoints::storedConfigurationOf(const QString &business) const
{
    if (std::optional<Json> stored = m_desks.records.find(business, Configurations, ConfigurationId))
        return *stored;
    Json empty = storedConfiguration(QStringLiteral("sandbox"), QString(), QString(), false);
    // Revision 0 stands for a configuration not saved yet: the first save must send 0 and stores
    // 1.
    empty["revision"] = 0;
    return empty;
}

// Credentials leave the server only as a yes or no. Being configured takes all three of them plus
// the shortcode and the destination, and both creating an attempt and checking the connection
// decide by this flag.
Json DarajaEndpoints::shownConfiguration(const Json &stored)
{
    const bool saved = !text(stored, "consumer_key").isEmpty() && !text(stored, "consumer_secret").isEmpty()
                       && !text(stored, "passkey").isEmpty();
    const bool configured = saved && !text(stored, "shortcode").isEmpty() && !text(stored, "destination").isEmpty();
    return Json{{"environment", stored.value("environment", Json("sandbox"))},
                {"account_type", stored.value("account_type", Json("till"))},
                {"shortcode", stored.value("shortcode", Json(""))},
                {"destination", stored.value("destination", Json(""))},
                {"credentials_saved", saved},
                {"configured", configured},
                {"revision", stored.value("revision", Json(0))}};
}

HttpReply DarajaEndpoints::configuration(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    desk_rules::requireAdministrator(scope);
    return HttpReply::json(200, shownConfiguration(storedConfigurationOf(scope.business)));
}

HttpReply DarajaEndpoints::saveConfiguration(const HttpRequest &request)
{
    const RequestScope scope = m_desks.resolve(request);
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    Json stored = storedConfigurationOf(scope.business);
    // Guards against overwriting someone else's change. If two administrators load revision 3, the
    // first save stores 4, and the second, still sending 3, gets the 409. A body without a
    // revision is refused too.
    if (!body.contains("revision") || body.at("revision") != stored.value("revision", Json(0)))
        throw HttpError::detail(409, QStringLiteral("The M-Pesa configuration was changed elsewhere. Reload the saved "
                                                    "settings and try again."));
    Json errors = Json::object();
    const QString environment = desk_rules::trimmedAt(body, "environment");
    const QString accountType = desk_rules::trimmedAt(body, "account_type");
    if (environment != QLatin1String("sandbox") && environment != QLatin1String("live"))
        errors["environment"] = Json::array({s(QStringLiteral("\"%1\" is not a valid choice.").arg(environment))});
    if (accountType != QLatin1String("till") && accountType != QLatin1String("paybill"))
        errors["account_type"] = Json::array({s(QStringLiteral("\"%1\" is not a valid choice.").arg(accountType))});
    for (const char *field : {"shortcode", "destination"}) {
        if (!digitsOnly(desk_rules::trimmedAt(body, field)))
            errors[field] = Json::array({"Enter 5 to 10 digits."});
    }
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    stored["environment"] = s(environment);
    stored["account_type"] = s(accountType);
    // Unlike the credentials below, a blank shortcode or destination replaces the saved one, which
    // makes the business unconfigured again.
    stored["shortcode"] = s(desk_rules::trimmedAt(body, "shortcode"));
    stored["destination"] = s(desk_rules::trimmedAt(body, "destination"));
    // Credentials are write-only: a blank one keeps what is saved.
    for (const char *field : {"consumer_key", "consumer_secret", "passkey"}) {
        const QString value = desk_rules::trimmedAt(body, field);
        if (!value.isEmpty())
            stored[field] = s(value);
    }
    stored["revision"] = stored.value("revision", 0LL) + 1;
    SqliteTransaction transaction(m_desks.db);
    // The configuration read above may be the unsaved default, so the store is asked whether there
    // is a record to replace.
    if (m_desks.records.find(scope.business, Configurations, ConfigurationId))
        m_desks.records.replace(scope.business, Configurations, ConfigurationId, stored);
    else
        m_desks.records.insert(scope.business, Configurations, ConfigurationId, stored);
    transaction.commit();
    return HttpReply::json(200, shownConfiguration(stored));
}

// Sends nothing to Daraja: the answer depends only on whether all the fields are saved.
HttpReply DarajaEndpoints::checkConnection(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    desk_rules::requireAdministrator(scope);
    const Json shown = shownConfiguration(storedConfigurationOf(scope.business));
    if (!shown.value("configured", false))
        throw HttpError::detail(400, QStringLiteral("Save the shortcode, destination and all three credentials first."));
    return HttpReply::json(200, Json{{"message", s(QStringLiteral("Connected to the Daraja %1 environment. The saved "
                                                                   "consumer key and secret were accepted.")
                                                        .arg(text(shown, "environment")))}});
}

// Accepts either id, so a till that knows just its own sale's id can still find the attempt. The
// attempt's id is tried first; the sale's id takes a pass through all of the business's attempts.
std::optional<Json> DarajaEndpoints::attemptFor(const QString &business, const QString &attemptOrSaleId) const
{
    if (std::optional<Json> byId = m_desks.records.find(business, Attempts, attemptOrSaleId))
        return byId;
    for (Json &attempt : m_desks.records.list(business, Attempts, {}, 0, -1)) {
        if (text(attempt, "_sale_key") == attemptOrSaleId)
            return std::move(attempt);
    }
    return std::nullopt;
}

// Hides the stored request, the look count and the outcome chosen in advance. A new internal field
// needs a leading underscore to stay out of the answers.
Json DarajaEndpoints::shown(const Json &attempt)
{
    Json visible = Json::object();
    for (const auto &[key, value] : attempt.items()) {
        if (!key.empty() && key.front() != '_' && key != "revision")
            visible[key] = value;
    }
    return visible;
}

HttpReply DarajaEndpoints::create(const HttpRequest &request)
{
    const RequestScope scope = m_desks.resolve(request);
    const Json body = request.jsonObjectBody();
    const Json sale = body.value("sale", Json());
    const QString saleKey = sale.is_object() ? text(sale, "id") : QString();

    SqliteTransaction transaction(m_desks.db);
    if (!saleKey.isEmpty()) {
        // Comes before the configuration and sale checks, so a repeated request is still answered
        // after the settings have changed or the sale has been posted.
        if (std::optional<Json> existing = attemptFor(scope.business, saleKey)) {
            // One attempt per sale: the same request again answers the attempt as it stands.
            if (!json_value::sameContent(existing->value("_request", Json()), body))
                throw HttpError::detail(409, QStringLiteral("A payment request for this sale was sent with other details."));
            return HttpReply::json(200, shown(*existing));
        }
    }
    const Json configuration = shownConfiguration(storedConfigurationOf(scope.business));
    if (!configuration.value("configured", false))
        throw HttpError::detail(400, QStringLiteral("M-Pesa payment prompts are not set up for this business. Ask an "
                                                    "administrator to save the M-Pesa configuration."));
    // Takes 0712345678, 254712345678 and +254712345678: a prefix, then nine digits of which the
    // first is 7 or 1.
    static const QRegularExpression safaricom(QStringLiteral("^(?:\\+?254|0)[17][0-9]{8}$"));
    const QString phone = json_value::stringAt(body, "phone").trimmed();
    Json errors = Json::object();
    if (!safaricom.match(phone).hasMatch())
        errors["phone"] = Json::array({"Enter a Safaricom number such as 0712345678."});
    if (!sale.is_object() || saleKey.isEmpty()) {
        errors["sale"] = Json::array({"Send the sale to be paid, with its id."});
    } else {
        // Checks the sale before the prompt goes out, so that a customer is not asked to pay for
        // one the checkout would refuse. The reasons join the phone error in one answer.
        const Json refused = checkout_sale::refusal(sale, m_desks.records, scope.business);
        for (auto field = refused.begin(); field != refused.end(); ++field)
            errors[field.key()] = field.value();
        if (m_desks.records.find(scope.business, QStringLiteral("sales"), saleKey))
            errors["sale"] = Json::array({"This sale was already recorded."});
    }
    SaleAmount amount;
    // Only the M-Pesa parts are prompted for. With 300 in cash and two M-Pesa payments of 500 and
    // 200, the prompt is for 700.00.
    for (const Json &payment : sale.value("payments", Json::array())) {
        if (json_value::stringAt(payment, "method") == QLatin1String("mpesa"))
            amount += SaleAmount::from(payment.value("amount", Json())).value_or(SaleAmount());
    }
    // Applies only when nothing else is wrong, so it does not replace a more precise error about
    // the sale.
    if (errors.empty() && amount.sign() <= 0)
        errors["sale"] = Json::array({"Nothing in this sale is due by M-Pesa."});
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);

    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The request is kept whole, both to recognise a repeat and to post the sale later. The
    // environment is copied from the configuration, so switching between sandbox and live does not
    // affect attempts already under way.
    Json attempt = Json{{"id", s(id)},
                        {"sale_id", ""},
                        {"state", "pending"},
                        {"message", s(QStringLiteral("Payment prompt sent to %1.").arg(phone))},
                        {"receipt", ""},
                        {"amount", s(amount.fixed2())},
                        {"phone", s(phone)},
                        {"environment", configuration.value("environment", Json("sandbox"))},
                        {"created_at", s(m_desks.server.clock().nowText())},
                        {"_sale_key", s(saleKey)},
                        {"_request", body},
                        {"_looks", 0},
                        {"_outcome", s(outcomeFor(phone))},
                        {"revision", 1}};
    m_desks.records.insert(scope.business, Attempts, id, attempt);
    transaction.commit();
    return HttpReply::json(201, shown(attempt));
}

HttpReply DarajaEndpoints::list(const HttpRequest &request) const
{
    const RequestScope scope = m_desks.resolve(request);
    const QList<Json> all = m_desks.records.list(scope.business, Attempts, {}, 0, -1);
    Json newest = Json::array();
    // Walks the stored list from its end and stops at the limit. Listing does not count as a look,
    // so it moves no attempt on.
    for (auto attempt = all.crbegin(); attempt != all.crend() && newest.size() < ListedAttempts; ++attempt)
        newest.push_back(shown(*attempt));
    return HttpReply::json(200, newest);
}

// Writes even for a GET, since each look at a pending attempt is counted. The id in the path may
// be the attempt's or the sale's.
HttpReply DarajaEndpoints::look(const HttpRequest &request, bool recheck)
{
    const RequestScope scope = m_desks.resolve(request);
    if (recheck)
        request.jsonObjectBody();  // a re-check carries an empty object
    SqliteTransaction transaction(m_desks.db);
    std::optional<Json> attempt = attemptFor(scope.business, request.param(QStringLiteral("id")));
    if (!attempt)
        throw HttpError::notFound();
    advance(scope, *attempt);
    transaction.commit();
    return HttpReply::json(200, shown(*attempt));
}

// A settled attempt returns at once and is not written again, so further looks cannot post its
// sale a second time.
void DarajaEndpoints::advance(const RequestScope &scope, Json &attempt)
{
    if (text(attempt, "state") != QLatin1String("pending"))
        return;
    attempt["_looks"] = attempt.value("_looks", 0LL) + 1;
    // With a limit of 2, looks one and two only raise the count and look three settles. An attempt
    // whose outcome is pending never settles; from the third look on, just its message changes.
    if (attempt.value("_looks", 0LL) > PendingLooks && text(attempt, "_outcome") != QLatin1String("pending"))
        settle(scope, attempt);
    else if (attempt.value("_looks", 0LL) > PendingLooks)
        attempt["message"] = "Waiting for the customer to enter their M-Pesa PIN.";
    // Saves the count together with whatever settling changed, as settling itself alters only the
    // attempt in memory.
    desk_rules::store(m_desks.records, scope.business, Attempts, attempt);
}

// Turns the chosen outcome into a final state. The order of the branches matters: failure and
// review are decided before the environment is looked at, so a number ending in 8 gives
// paid_review in the sandbox as well.
void DarajaEndpoints::settle(const RequestScope &scope, Json &attempt)
{
    const QString outcome = text(attempt, "_outcome");
    const bool sandbox = text(attempt, "environment") == QLatin1String("sandbox");
    if (outcome == QLatin1String("failed")) {
        attempt["state"] = "failed";
        attempt["message"] = "The customer cancelled the payment prompt.";
        return;
    }
    // Placed after the failed branch, so a failed attempt keeps an empty receipt, while each
    // outcome in which money counts as received gets a number, the sandbox one included.
    attempt["receipt"] = s(receiptNumber());
    if (outcome == QLatin1String("paid_review")) {
        attempt["state"] = "paid_review";
        attempt["message"] = "Money received. The sale needs an administrator's review before it is posted.";
        return;
    }
    // Must stay ahead of the posting below, which would otherwise record a real sale for a test
    // payment.
    if (sandbox) {
        attempt["state"] = "sandbox_paid";
        attempt["message"] = "Sandbox test succeeded. No money was collected and no sale was posted.";
        return;
    }
    try {
        // Posts the sale as it was stored with the attempt, not anything sent with the look. This
        // runs while the caller's transaction is open. The state changes only afterwards, so a
        // refused sale is not marked as paid.
        const Json sale = m_checkout.storeTillSale(scope, attempt.value("_request", Json::object()).value("sale", Json()));
        attempt["state"] = "paid";
        attempt["sale_id"] = sale.at("id");
        attempt["message"] = "Payment confirmed and the sale was posted.";
        attempt["checkout_receipt"] = m_receipts.receiptOf(scope, text(sale, "id"));
    } catch (const HttpError &refused) {
        // The money came in, but the sale no longer passes its checks (stock or prices changed).
        attempt["state"] = "paid_review";
        // The refusal ends here and its body goes into the message. Passing it on would skip the
        // caller's store and commit, and the attempt would lose its receipt number and its new
        // state.
        attempt["message"] = s(QStringLiteral("Money received, but the sale could not be posted: %1")
                                   .arg(QString::fromUtf8(refused.reply().body())));
    }
}
