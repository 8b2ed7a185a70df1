/*
 * Parks a walk-in cart as a JSON record in the protected store and later turns such a record back
 * into cart lines. HeldCartAction::run drives both directions: it reads the whole list, adds or
 * removes one record in memory and writes the whole list back through HeldCartStore. The till is a
 * shared object that may leave the screen during a wait, so run asks isShown() again after each
 * wait before it changes the till. Its m_recording flag is set from before the first read until
 * the run ends.
 */
#include "base/checkout/held_carts.h"

#include <QDateTime>
#include <QUuid>

#include "base/checkout/checkout_till.h"
#include "base/checkout/product_lookup.h"
#include "base/net/api.h"
#include "base/platform/secure_store.h"
#include "base/session/session.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"

namespace {

constexpr const char *kWalkInOnlyText =
    "Hold supports direct walk-in carts using base units. Finish or clear the customer, rewards and special "
    "selections first.";

// Local time without zone, milliseconds, and microseconds only when there are any (never here).
QString localStamp(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// A held record has room for a product and a quantity only, so whatever it would lose rules the
// cart out: a selling unit, a price rule or serials on a line, and a customer, part credit or
// reward points on the payment side.
bool isWalkIn(const CheckoutTill &till)
{
    const TillPaymentInputs &inputs = till.inputs();
    if (inputs.partCredit || inputs.customerId || !inputs.rewardPoints.trimmed().isEmpty())
        return false;
    for (const CartEntry &entry : till.cart())
        if (entry.line.saleUnit || !entry.line.priceRule.is_null() || entry.line.serials)
            return false;
    return true;
}

// The quantity is stored as text so that the exact decimal comes back. The new UUID is what the
// chooser later answers with, which keeps two carts with the same lines apart.
Json heldRecord(const CheckoutTill &till, const QString &branch)
{
    Json lines = Json::array();
    for (const CartEntry &entry : till.cart())
        lines.push_back(Json{{"product", json::toStd(entry.productId)}, {"quantity", json::toStd(entry.line.quantity.toString())}});
    return Json{{"id", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                {"branch", json::toStd(branch)},
                {"created_at", json::toStd(localStamp(QDateTime::currentDateTime()))},
                {"lines", std::move(lines)}};
}

// The held lines as cart lines at the catalogue's current price and tax; throws when a product
// is gone, archived or inactive.
std::vector<CartEntry> resumedLines(const Json &record, const CompactList &products)
{
    const AppError unavailable(QStringLiteral("A held item is unavailable. Review products before resuming."));
    std::vector<CartEntry> lines;
    for (const Json &held : json::at(record, "lines")) {
        const QString productId = json::textAt(held, "product");
        // Exactly one product must carry the id: two would leave it unclear which was held.
        const QByteArray wanted = productId.toUtf8();
        // The view points into the bytes of wanted, which therefore has to stay a named variable
        // for the whole loop.
        const std::string_view wantedId(wanted.constData(), std::size_t(wanted.size()));
        int found = 0;
        std::optional<CompactRecord> match;
        for (const CompactRecord candidate : products) {
            if (candidate.view("id") == wantedId) {
                ++found;
                match = candidate;
            }
        }
        if (found != 1)
            throw unavailable;
        const Json product = match->json();
        // Only an explicit false or true refuses the product; any other value in these fields,
        // null included, lets it pass.
        if (json::at(product, "active") == Json(false) || json::at(product, "archived") == Json(true))
            throw unavailable;
        // Only the id and the quantity come from the held record; the rest of the line is built
        // from the product as the catalogue has it now.
        lines.push_back({productId, CartLine::fromProduct(product, Decimal::parse(json::textAt(held, "quantity")))});
    }
    return lines;
}

}  // namespace

// Dumping a JSON array quotes each part, so different owners cannot run together into one key: "a"
// with "bc" and "ab" with "c" give different texts.
QString HeldCartStore::key(const QString &baseAddress, const QString &businessId, const QString &userId)
{
    const Json owner = Json::array({json::toStd(baseAddress), json::toStd(businessId), json::toStd(userId)});
    const QByteArray text = QByteArray::fromStdString(owner.dump());
    return QStringLiteral("tavoly-held-") + QString::fromLatin1(text.toBase64(QByteArray::Base64UrlEncoding));
}

// The key is taken by value because a coroutine keeps its own copy of such a parameter across the
// wait, while a reference could outlive the caller's string.
QCoro::Task<Json> HeldCartStore::read(QString key)
{
    QCoro::Task<std::optional<QString>> reading = m_store.read(std::move(key));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!stored)
        co_return Json::array();
    const Json list = Json::parse(stored->toStdString());
    if (!list.is_array() || list.size() > Maximum)
        throw AppError(QString::fromLatin1(kDamagedText));
    co_return list;
}

QCoro::Task<> HeldCartStore::write(QString key, Json list)
{
    // The limit for holding is enforced here, not in run: with ten carts stored, run appends an
    // eleventh in memory, 11 > 10 throws, and neither the stored list nor the till's cart has
    // changed.
    if (list.size() > Maximum)
        throw AppError(QString::fromLatin1(kFullText));
    QCoro::Task<> writing = m_store.write(std::move(key), QString::fromStdString(list.dump()));
    co_await std::move(writing);
}

// The number counts lines, not pieces: a cart with one line of quantity 5 counts as 1.
QString HeldCartAction::optionText(const Json &record)
{
    return json::textAt(record, "created_at") + QStringLiteral(" · ") + QString::number(json::at(record, "lines").size())
           + QStringLiteral(" items");
}

// The coroutine's own shared_ptr keeps the till alive across the waits. The secure store is only
// referenced, so the caller must keep it alive until the task has finished.
QCoro::Task<> HeldCartAction::run(std::shared_ptr<CheckoutTill> till, SecureStore &secureStore, bool resume,
                                  Chooser choose)
{
    Session *session = till->session();
    if (!session || till->locked() || till->handOver() || !session->selected() || !session->me() || !session->branch())
        co_return;
    // Key and branch are fixed before the first wait, so the list is written back under the key it
    // was read from even if the session's selection changes meanwhile.
    const QString key = HeldCartStore::key(session->api()->client().baseUrl(), json::textAt(*session->selected(), "id"),
                                           json::textAt(*session->me(), "id"));
    const QString branch = *session->branch();
    HeldCartStore store(secureStore);
    till->m_recording = true;
    till->changed();
    try {
        QCoro::Task<Json> reading = store.read(key);
        Json list = co_await std::move(reading);
        if (!till->isShown()) {
            co_return;
        }
        if (!resume) {
            if (till->cart().isEmpty())
                throw AppError(QStringLiteral("Add items before holding a cart."));
            if (!isWalkIn(*till))
                throw AppError(QString::fromLatin1(kWalkInOnlyText));
            list.push_back(heldRecord(*till, branch));
            QCoro::Task<> writing = store.write(key, list);
            co_await std::move(writing);
            if (!till->isShown())
                co_return;
            till->m_cart.clear();
            till->message(QStringLiteral("Cart held on this device. No stock reserved; current prices apply when resumed."));
        } else {
            if (!till->cart().isEmpty())
                throw AppError(QStringLiteral("Clear or hold the current cart before resuming another."));
            QCoro::Task<std::optional<QString>> choosing = choose(list);
            const std::optional<QString> chosen = co_await std::move(choosing);
            if (!chosen || !till->isShown()) {
                // The co_return below skips the release at the end of the method, so a closed
                // choice has to clear m_recording here.
                if (till->isShown()) {
                    till->m_recording = false;
                    till->changed();
                }
                co_return;
            }
            // The id is looked up in the list read above, because the chooser answers with an id
            // and not with a record. An id that list does not hold is reported as damaged storage.
            auto record = std::find_if(list.begin(), list.end(),
                                       [&](const Json &held) { return json::textAt(held, "id") == *chosen; });
            if (record == list.end())
                throw AppError(QString::fromLatin1(HeldCartStore::kDamagedText));
            if (json::textAt(*record, "branch") != till->session()->branch().value_or(QString()))
                throw AppError(QStringLiteral("Switch to the original branch before resuming this cart."));
            // This has to come before the erase: record points into the list, and a product that
            // is no longer available must throw while the stored list still holds the cart.
            std::vector<CartEntry> lines = resumedLines(*record, till->session()->products());
            list.erase(record);
            // The record leaves the store before its lines enter the till. A failed write throws
            // past the loop below, so the cart stays empty and the held record is still there to
            // resume.
            QCoro::Task<> writing = store.write(key, list);
            co_await std::move(writing);
            if (!till->isShown())
                co_return;
            for (CartEntry &entry : lines)
                till->m_cart.put(entry.productId, std::move(entry.line));
            // Payment entries left from an earlier sale must not apply to the resumed cart. The
            // split amounts keep their methods as keys and lose only the typed texts.
            TillPaymentInputs &inputs = till->m_inputs;
            inputs.customerId.reset();
            inputs.partCredit = false;
            inputs.splitPayment = false;
            inputs.method = QStringLiteral("cash");
            inputs.rewardPoints.clear();
            inputs.cashReceived.clear();
            inputs.mpesaCode.clear();
            for (auto it = inputs.splitAmounts.begin(); it != inputs.splitAmounts.end(); ++it)
                it.value().clear();
            inputs.amountPaidNow = QStringLiteral("0");
            till->message(QStringLiteral("Cart resumed with current catalogue prices and taxes. Review units, staff and "
                                         "availability before payment."));
        }
    } catch (...) {
        // Refusals and storage failures from both directions end here as a message on the till.
        // Control then goes on to the release below, so an error does not leave the till
        // recording.
        if (till->isShown())
            till->message(describe(std::current_exception()));
    }
    if (till->isShown()) {
        till->m_recording = false;
        till->changed();
    }
}
