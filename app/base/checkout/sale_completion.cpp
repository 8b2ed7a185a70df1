/*
 * Takes a press of "Complete sale" from the first checks to a settled outcome. An attempt runs as
 * a chain of coroutines: execute does the entry checks, the age check, the customer checks and the
 * line preparation in that order, then record builds the payload or takes the retained one and
 * passes it to send. From send the sale ends in succeed, in the phone prompt, or in unrecorded and
 * fail. The steps share the till's cart, inputs and retained sale, which can change while a
 * request or dialog is awaited, so they ask stillShown again before going on.
 */
#include "base/checkout/sale_completion.h"

#include <QPromise>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <climits>

#include "base/checkout/checkout_till.h"
#include "base/checkout/money.h"
#include "base/checkout/offline_sale.h"
#include "base/checkout/product_lookup.h"
#include "base/checkout/sale_checks.h"
#include "base/checkout/sale_payload.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "base/net/http_failure.h"
#include "base/store/local_store.h"
#include "base/session/session.h"
#include "base/receipts/receipt_reference.h"

namespace {

const QString kMpesaPrompt = QStringLiteral("mpesa_prompt");
const QString kSalePath = QStringLiteral("/api/sales/?receipt=inline");

// Rethrowing is the way to learn the type behind an exception_ptr, so the failure must not be
// null. The HttpFailure is copied into the caller's holder and the returned pointer is valid only
// as long as that holder; other exceptions give nullptr.
const HttpFailure *httpFailureOf(const std::exception_ptr &failure, std::optional<HttpFailure> &holder)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure &http) {
        holder = http;
    } catch (...) {
    }
    return holder ? &*holder : nullptr;
}

// The device's store could not take the sale: it stays with the till under its id.
bool storeRefused(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const LocalStoreError &error) {
        return error.reason() != LocalStoreError::Reason::Other;
    } catch (...) {
        return false;
    }
}

const QString kStorageFull = QStringLiteral(
    "This device's storage is full, so the sale could not be kept on it. Retry Complete sale without "
    "changing this sale, so that it keeps its identifier.");

std::exception_ptr failureWithText(const QString &text)
{
    return std::make_exception_ptr(AppError(text));
}

}  // namespace

// m_session reads m_till and not the parameter, which has been moved from by then. This relies on
// m_till being declared before m_session in the class.
SaleCompletion::SaleCompletion(std::shared_ptr<CheckoutTill> till, Decimal total)
    : m_till(std::move(till)), m_session(m_till->m_session), m_total(std::move(total))
{
}

// The till is taken by value so that the coroutine frame keeps it alive while the attempt is
// suspended. The SaleCompletion lives in this frame too, and execute must finish before it goes
// out of scope because its steps use its members.
QCoro::Task<> SaleCompletion::run(std::shared_ptr<CheckoutTill> till, Decimal total)
{
    CheckoutTill &state = *till;
    if (state.m_completing)
        co_return;  // a second press while an attempt runs
    // Set before the first suspension, so a second press already finds it. The failure is held
    // back below until the flag is cleared; otherwise an exception would leave the till refusing
    // further attempts.
    state.m_completing = true;
    std::exception_ptr failure;
    try {
        SaleCompletion completion(till, std::move(total));
        QCoro::Task<> attempt = completion.execute();
        co_await std::move(attempt);
    } catch (...) {
        failure = std::current_exception();
    }
    state.m_completing = false;
    if (failure)
        std::rethrow_exception(failure);
}

bool SaleCompletion::stillShown() const
{
    return m_till->isShown();
}

const RequestScope &SaleCompletion::scope() const
{
    return m_till->m_opened;
}

// Drops the text once the till is no longer shown, so a late answer does not put a message on it.
void SaleCompletion::message(const QString &text) const
{
    if (stillShown())
        m_till->message(text);
}

QCoro::Task<> SaleCompletion::execute()
{
    CheckoutTill &till = *m_till;
    if (!stillShown() || till.m_recording || m_session->foregroundSync() || m_session->checkoutBusy()
        || till.m_cart.isEmpty())
        co_return;
    // A retained sale is already built, so the age check, the line preparation, the typed code and
    // the amount to settle are skipped for it. Running them could change the cart but not the
    // payload that is sent again.
    const bool retained = till.m_retained.has_value();
    if (!passesEntryChecks(retained))
        co_return;
    if (!retained && m_session->modules().contains(QStringLiteral("liquor"))) {
        QCoro::Task<bool> checking = checkAge();
        const bool passed = co_await std::move(checking);
        if (!passed)
            co_return;
    }
    // The age check may have waited for a reply and for the cashier, so the till is tested again
    // before its inputs are read.
    if (!stillShown() || !passesCustomerChecks(retained))
        co_return;
    if (!retained) {
        QCoro::Task<bool> preparing = prepareLines();
        const bool prepared = co_await std::move(preparing);
        if (!prepared)
            co_return;
    }
    QCoro::Task<> recording = record(retained);
    co_await std::move(recording);
}

bool SaleCompletion::passesEntryChecks(bool retained)
{
    const TillPaymentInputs &inputs = m_till->m_inputs;
    try {
        // The number is thrown away here; sendToPhone reads it again. The call makes a bad number
        // stop the attempt before anything is built or retained, and it runs for a retained sale
        // too because the resend also needs a number.
        if (inputs.method == kMpesaPrompt)
            saleChecks::mpesaPhone(inputs);
        if (!retained)
            m_mpesaCode = saleChecks::mpesaCode(inputs);
    } catch (const AppError &error) {
        message(error.text());
        return false;
    }
    return true;
}

// Asks for the branch's policy and returns true when the sale may go on. The cashier is asked only
// if the policy has the age check on and the cart holds at least one of its products. A failed
// request, a refusal or a till without the confirmAge hook stops the sale.
QCoro::Task<bool> SaleCompletion::checkAge()
{
    const TillHold held(m_till);
    try {
        const QString path = QStringLiteral("/api/industry/liquor/checkout-policy/?")
            + http::queryString({{QStringLiteral("branch"), m_session->branch().value_or(QString())}});
        QCoro::Task<Json> reading = scope().api()->get(path);
        const Json policy = co_await std::move(reading);
        if (!stillShown())
            co_return false;
        QSet<QString> restricted;
        for (const Json &product : json::at(policy, "products"))
            restricted.insert(json::text(product));
        bool needsCheck = false;
        if (json::at(policy, "age_check") == Json(true)) {
            for (const CartEntry &entry : m_till->m_cart)
                needsCheck = needsCheck || restricted.contains(entry.productId);
        }
        if (needsCheck) {
            bool confirmed = false;
            if (m_till->m_hooks.confirmAge) {
                QCoro::Task<bool> asking = m_till->m_hooks.confirmAge(json::textAt(policy, "minimum_age"));
                confirmed = co_await std::move(asking);
            }
            if (!confirmed || !stillShown())
                co_return false;
            // Set only after a real confirmation. A cart without restricted goods passes with the
            // flag still false, and the payload then has no "age_verified" key.
            m_ageVerified = true;
        }
    } catch (...) {
        message(describe(std::current_exception()));
        co_return false;
    }
    co_return true;
}

bool SaleCompletion::passesCustomerChecks(bool retained)
{
    const TillPaymentInputs &inputs = m_till->m_inputs;
    try {
        saleChecks::requirePrepaidCustomer(inputs);
        // A retained sale keeps this rounded total, but record does not plan its payments again.
        // For a new credit sale of 1,000 with 300 typed as paid now, the next step replaces it
        // with 300, and the payment plan is made for that amount.
        m_settleNow = money::rounded(m_total);
        if (!retained)
            m_settleNow = saleChecks::amountToSettle(inputs, m_total);
    } catch (const AppError &error) {
        message(error.text());
        return false;
    }
    return true;
}

// Completes the cart lines in place, so the draft made later in record copies the chosen staff and
// serials with them. False means the sale must stop, either after a message or because the cashier
// closed a dialog.
QCoro::Task<bool> SaleCompletion::prepareLines()
{
    CheckoutTill &till = *m_till;
    const TillHold held(m_till);
    try {
        // The ids are copied first because the loop waits for dialogs, during which the cart can
        // change. Each line is then found again by its id instead of through an iterator that may
        // no longer be valid.
        QStringList productIds;
        for (const CartEntry &entry : till.m_cart)
            productIds.append(entry.productId);
        for (const QString &productId : productIds) {
            const std::optional<Json> found = productLookup::find(m_session->products(), productId);
            const CartLine *line = till.m_cart.find(productId);
            if (!found || !line)
                throw AppError(QStringLiteral("\"%1\" is no longer in the catalogue. Remove it from the cart "
                                              "or refresh the products.")
                                   .arg(line ? line->name : productId));
            const Json product = *found;
            const bool staffAllowed = !till.m_handOver || till.m_handOver->allowsServiceStaff();
            // A line that already has its staff member is not asked about again, so a repeated
            // press goes straight past it. Offline, and for a handed-over record that does not
            // allow service staff, the sale goes on without one.
            if (m_session->online() && json::at(product, "commission_staff_enabled") == Json(true)
                && !line->performedBy && staffAllowed) {
                QCoro::Task<bool> choosing = till.chooseServiceStaff(productId, true);
                const bool chosen = co_await std::move(choosing);
                if (!chosen)
                    co_return false;
            }
            if (json::at(product, "serial_tracking") != Json(true))
                continue;
            // Looked up again because the staff dialog may have changed the cart since the first
            // lookup. A line that has gone and a quantity with no whole value, such as 1.5, both
            // leave this empty and stop the sale.
            const CartLine *counted = till.m_cart.find(productId);
            const std::optional<long long> whole = counted ? counted->quantity.toInteger() : std::nullopt;
            if (!whole)
                throw AppError(QStringLiteral("Serial-tracked goods require whole individual quantities."));
            const std::optional<QString> branch = m_session->branch();
            if (!branch)
                throw AppError(QStringLiteral("Choose a branch before selecting serials."));
            if (!stillShown())
                co_return false;
            if (!till.m_hooks.selectSerials)
                throw AppError(QStringLiteral("Serial numbers cannot be chosen on this till."));
            // The hook takes an int, and a plain cast of a larger number could give a wrong or
            // negative count. With the clamp a quantity of 3,000,000,000 is passed as
            // 2,147,483,647.
            const int quantity = int(std::clamp<long long>(*whole, INT_MIN, INT_MAX));
            QCoro::Task<std::optional<QStringList>> picking = till.m_hooks.selectSerials(
                *branch, productId, quantity, QStringLiteral("Serials · ") + productLookup::displayName(product));
            const std::optional<QStringList> serials = co_await std::move(picking);
            // The cart is searched only if the till is still shown, and only after the dialog has
            // closed, so the serials are written to the line as it is now. A cancelled dialog or a
            // line removed meanwhile ends the attempt without a message.
            CartLine *picked = stillShown() ? till.m_cart.find(productId) : nullptr;
            if (!serials || !picked)
                co_return false;
            picked->serials = *serials;
        }
    } catch (...) {
        message(describe(std::current_exception()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SaleCompletion::record(bool retained)
{
    CheckoutTill &till = *m_till;
    if (!stillShown())
        co_return;
    // Held until the sale's outcome is settled: sent, kept on this device or failed.
    const TillHold held(m_till);
    // A copy, so that the loyalty quote, the draft and the decision to retain all work from the
    // same inputs although the quote is awaited in between.
    const TillPaymentInputs inputs = till.m_inputs;
    std::optional<SalePayload> payload = till.m_retained;
    if (!retained) {
        try {
            // The value of the points must be known before the plan is made, because the plan
            // covers only what is left. With 1,000 to settle, no hire security and points worth
            // 150, the plan is for 850. Without points the reward value stays at its default and
            // no quote is requested.
            std::optional<long long> points = saleChecks::rewardPoints(inputs, till.handOver());
            Decimal rewardAmount;
            if (points) {
                const Json body = saleChecks::loyaltyQuoteBody(m_session->branch().value_or(QString()),
                                                               inputs.customerId.value_or(QString()), *points, m_total);
                QCoro::Task<Json> quoting = scope().api()->post(QString::fromLatin1(saleChecks::kLoyaltyQuotePath), body);
                const Json reply = co_await std::move(quoting);
                if (!stillShown())
                    co_return;
                rewardAmount = saleChecks::rewardAmount(reply);
            }
            SaleDraft draft;
            // The only place where a sale gets its id, and the receipt reference is derived from
            // it. A retained sale skips this block and so keeps both.
            draft.id = newSaleId();
            draft.branch = m_session->branch();
            draft.device = m_session->device();
            draft.shift = m_session->shift();
            draft.receipt = receiptReference(draft.id);
            draft.occurredAt = Clock::instance().now();
            draft.ageVerified = m_ageVerified;
            draft.cart = till.m_cart;
            draft.creditSale = inputs.partCredit;
            draft.customerId = inputs.customerId;
            draft.handOver = till.handOver();
            draft.rewardPoints = points;
            draft.rewardAmount = rewardAmount;
            draft.plan = saleChecks::paymentPlan(inputs, m_settleNow, rewardAmount, till.handOver());
            draft.mpesaCode = m_mpesaCode;
            payload = SalePayload::build(draft);
        } catch (...) {
            message(describe(std::current_exception()));
            co_return;
        }
    }
    // Stored before sending, so the payload is already on the till if the outcome stays unknown. A
    // sale that need not be retained goes out without this, and send retains it later only if it
    // ends in doubt.
    if (till.m_retained
        || saleChecks::retainsSale(inputs, m_session->localEngineActive(), till.handOver(), till.m_cart)) {
        till.m_retained = payload;
        till.changed();
    }
    QCoro::Task<> sending = send(*payload);
    co_await std::move(sending);
}

// The payload refers to record's own copy, not to the till's retained sale, so it stays valid when
// m_retained is reset while this coroutine is suspended.
QCoro::Task<> SaleCompletion::send(const SalePayload &payload)
{
    std::exception_ptr failure;
    std::optional<Json> reply;
    bool sent = false;
    try {
        // Being offline is raised as a connection failure without a reply, so it takes the same
        // way through unrecorded as a connection lost on the way. The sent flag is still false,
        // which tells the two apart below.
        if (!m_session->online())
            throw HttpFailure(HttpFailure::Kind::ConnectionError,
                              HttpRequest::withJson("POST", kSalePath, payload.json()),
                              QStringLiteral("This till is offline; the sale was not sent."));
        // sendToPhone settles both outcomes itself, including the message, so its result is not
        // needed here. If it throws, the failure goes through unrecorded like the others, with the
        // sale already retained.
        if (m_till->m_inputs.method == kMpesaPrompt) {
            QCoro::Task<bool> prompting = sendToPhone(payload);
            co_await std::move(prompting);
            co_return;
        }
        // Set before the request starts: from here on a failure no longer proves that the platform
        // did not get the sale.
        sent = true;
        // Recorded only when the reply names this sale, from the platform and the engine alike.
        QCoro::Task<Json> posting = scope().api()->writeRecord("POST", kSalePath, payload.json(),
                                                               QString::fromLatin1(Session::UnconfirmedSaleText));
        reply = co_await std::move(posting);
    } catch (...) {
        // Kept in a variable because C++ does not allow co_await inside a catch handler, and the
        // steps that deal with the failure are coroutines.
        failure = std::current_exception();
    }
    if (reply) {
        QCoro::Task<> success = succeed(std::move(*reply));
        co_await std::move(success);
        co_return;
    }
    // Sent without a definite answer: the platform may hold the sale, so the next press must
    // send this very payload again, whatever kind of sale it is.
    if (sent && !HttpFailure::isDefiniteRefusal(failure))
        retain(payload);
    // Without a reply there is a failure at this point, which unrecorded relies on when it
    // rethrows it to find its type.
    QCoro::Task<Unrecorded> mapping = unrecorded(failure, payload);
    const Unrecorded outcome = co_await std::move(mapping);
    const std::exception_ptr shown = outcome.failure;
    if (!shown)
        co_return;  // kept on this device, or let go because the business changed meanwhile
    // The device's store could not take it either: the till keeps it, also a sale never sent.
    if (storeRefused(shown))
        retain(payload);
    QCoro::Task<> failing = fail(shown, payload.id());
    co_await std::move(failing);
}

void SaleCompletion::retain(const SalePayload &payload)
{
    // A sale that is already retained is left in place, so calling this more than once in an
    // attempt does no harm.
    if (!stillShown() || m_till->m_retained)
        return;
    m_till->m_retained = payload;
    m_till->changed();
}

QCoro::Task<bool> SaleCompletion::sendToPhone(const SalePayload &payload)
{
    CheckoutTill &till = *m_till;
    // Retained before the prompt goes out, because the customer may pay even if the answer never
    // reaches the till.
    till.m_retained = payload;
    till.changed();
    const QString phone = saleChecks::mpesaPhone(till.m_inputs);
    QCoro::Task<std::optional<Json>> prompting = till.m_hooks.requestMpesaPayment(phone, payload.json());
    const std::optional<Json> attempt = co_await std::move(prompting);
    const QString state = attempt ? json::textAt(*attempt, "state") : QString();
    if (state == QLatin1String("paid")) {
        // The receipt is the sale's: the attempt's own id names the attempt, not the sale the
        // platform posted, so the sale's id goes in its place when the platform sent one.
        Json paid = *attempt;
        if (const QString saleId = json::textAt(paid, "sale_id"); !saleId.isEmpty())
            paid["id"] = json::toStd(saleId);
        QCoro::Task<> success = succeed(std::move(paid));
        co_await std::move(success);
        co_return true;
    }
    // These states end the attempt, so the sale is released and the next press builds a new one
    // with a new id. With another state, or with no attempt returned, the payment may still come
    // through and the sale stays retained.
    if (stillShown() && (state == QLatin1String("failed") || state == QLatin1String("sandbox_paid")
                         || state == QLatin1String("rejected")))
        till.m_retained.reset();
    const QString text = attempt ? json::textAt(*attempt, "message") : QString();
    message(text.isEmpty()
                ? QStringLiteral("Payment outcome retained. Check M-Pesa payment requests before collecting again.")
                : text);
    co_return false;
}

void SaleCompletion::reset()
{
    CheckoutTill &till = *m_till;
    till.m_cart.clear();
    till.m_retained.reset();
    till.m_inputs.resetAfterSale();
    till.changed();
}

// Reached only for a recorded sale. If the till is no longer shown, nothing is reset, opened or
// refreshed.
QCoro::Task<> SaleCompletion::succeed(Json reply)
{
    CheckoutTill &till = *m_till;
    if (!stillShown())
        co_return;
    // Done before the first wait, so a receipt or refresh that fails cannot leave the sold cart on
    // the till to be completed again.
    reset();
    std::exception_ptr failure;
    try {
        ReceiptRequest request;
        request.saleId = json::textAt(reply, "id");
        request.userId = m_session->userId();
        // The snapshot is passed on only when the reply holds an object here; otherwise the
        // receipt request carries just the sale and user ids.
        if (const Json &snapshot = json::at(reply, "checkout_receipt"); snapshot.is_object())
            request.snapshot = snapshot;
        request.automatic = true;
        if (till.m_hooks.openReceipt) {
            QCoro::Task<> receipt = till.m_hooks.openReceipt(std::move(request));
            co_await std::move(receipt);
        }
        if (stillShown()) {
            QCoro::Task<> refreshing = m_session->refreshAfterSale();
            co_await std::move(refreshing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        message(QStringLiteral("Sale saved. Refresh failed: ") + describe(failure));
    // The sale is recorded: the record it billed is settled whatever became of the receipt or the
    // refresh, so the shell drops the handed-over map and goes back to the desk. Left held, the
    // map would open the till for the same record again and could bill it twice.
    if (till.handOver() && stillShown() && till.m_hooks.billed)
        till.m_hooks.billed();
}

// Decides what a failed sale means, and the order of the tests matters. Phone prompts leave first
// so that they never enter the outbox, then failures the platform answered, then sales through the
// local engine, then kinds that may not be recorded offline. What remains is written to the
// outbox, and an empty failure tells send that nothing is left to report.
QCoro::Task<SaleCompletion::Unrecorded> SaleCompletion::unrecorded(std::exception_ptr failure, const SalePayload &payload)
{
    std::optional<HttpFailure> holder;
    const HttpFailure *http = httpFailureOf(failure, holder);
    if (m_till->m_inputs.method == kMpesaPrompt)
        co_return Unrecorded{failureWithText(
            QStringLiteral("Payment request retained. Check M-Pesa payment requests before collecting again. ")
            + describe(failure))};
    // A reply, even a refusal, means the sale was answered and must not be queued as well. An
    // exception that is not an HTTP failure is also shown as it is.
    if (!http || http->hasReply())
        co_return Unrecorded{failure};
    if (m_session->localEngineActive())
        co_return Unrecorded{failureWithText(QStringLiteral("Phone workspace did not confirm the sale (") + http->kindName()
                                  + QStringLiteral("). The sale identifier is retained. Do not create a "
                                                   "replacement sale until its outcome is checked."))};
    if (!saleChecks::mayRecordOffline(m_till->m_inputs, m_till->handOver(), m_till->m_cart))
        co_return Unrecorded{failureWithText(QStringLiteral("Credit and job sales require an online connection. Retry this "
                                                 "unchanged sale when connected."))};
    // The offline record reads the current session's branch, products and stock and writes the
    // stock into the business's cache: after a sign-out or a switch to another business while the
    // sale was being sent, it would mix two businesses. The sale is let go and nothing recorded.
    if (!scope().sameBusiness())
        co_return Unrecorded{};
    std::exception_ptr offlineFailure;
    try {
        QCoro::Task<> keeping = recordOffline(payload);
        co_await std::move(keeping);
    } catch (...) {
        offlineFailure = std::current_exception();
    }
    co_return Unrecorded{offlineFailure};
}

QCoro::Task<> SaleCompletion::recordOffline(const SalePayload &payload)
{
    CheckoutTill &till = *m_till;
    Session &session = *m_session;
    const std::optional<QString> branch = session.branch();
    // Called before the stock is reduced or anything is written, so a sale it rejects by throwing
    // leaves the store and the session as they were.
    offlineSale::check(till.m_cart, session.products(), session.stock(), branch, payload.json());
    // A new stock list of 100,000 rows is made on a worker.
    QFuture<CompactList> reducing = QtConcurrent::run(
        [stock = session.stock(), cart = till.m_cart, branch](QPromise<CompactList> &promise) {
            try {
                promise.addResult(offlineSale::reducedStock(stock, cart, branch));
            } catch (...) {
                // Handed to the future so that the error comes out in this coroutine and not on
                // the worker thread.
                promise.setException(std::current_exception());
            }
        });
    // Awaiting the void future only waits for the end of the work. takeResult then moves the large
    // list out instead of copying it.
    const QFuture<void> reduced(reducing);
    co_await reduced;
    const CompactList stock = reducing.takeResult();
    // The business may have changed while the worker ran. Nothing has been written yet, so the
    // sale can still be dropped here.
    if (!scope().sameBusiness())
        co_return;
    std::exception_ptr refused;
    try {
        QCoro::Task<> committing = session.local().commitLocal(scope().scope(), payload.json(), stock);
        co_await std::move(committing);
    } catch (const LocalStoreError &error) {
        // SQLite's own words mean nothing to a cashier; a full disk is said plainly.
        refused = error.reason() == LocalStoreError::Reason::Full
            ? std::make_exception_ptr(LocalStoreError(kStorageFull, LocalStoreError::Reason::Full))
            : std::current_exception();
    }
    if (refused)
        std::rethrow_exception(refused);
    // The sale is in the outbox by now, but the session may belong to another business, whose
    // stock must not be overwritten with this list. The session's stock is set only after the
    // commit, so a refused commit does not lower it.
    if (!scope().sameBusiness())
        co_return;
    session.setStock(stock);
    session.setConnection(false, QString::fromLatin1(offlineSale::kPendingStatus));
    if (stillShown()) {
        // The outbox holds the sale now and synchronisation delivers it under the same id, so
        // the till lets go of it: a sale kept here as well would lock an empty till.
        till.m_cart.clear();
        till.m_retained.reset();
    }
    session.notify();
    till.changed();
    if (!stillShown() || !till.m_hooks.showOfflineReceipt)
        co_return;
    OfflineReceiptRequest request;
    request.branchName = offlineSale::branchName(session.branches(), branch);
    request.businessName = session.selected() ? json::textAt(*session.selected(), "name") : QString();
    request.cashierName = session.me() ? json::textAt(*session.me(), "username") : QString();
    // The receipt reads the products of its lines only.
    request.products = Json::array();
    for (const Json &line : json::at(payload.json(), "lines")) {
        if (const std::optional<Json> product = productLookup::find(session.products(), json::textAt(line, "product")))
            request.products.push_back(*product);
    }
    request.sale = payload.json();
    QCoro::Task<> receipt = till.m_hooks.showOfflineReceipt(std::move(request));
    co_await std::move(receipt);
}

// Reports a failed sale, after looking in the outbox to see whether the sale is there all the
// same. That happens when something fails after the commit: if showing the offline receipt throws,
// the error arrives here although the sale is queued.
QCoro::Task<> SaleCompletion::fail(std::exception_ptr failure, QString saleId)
{
    CheckoutTill &till = *m_till;
    // A definite refusal means the sale was not recorded, so it is released and the cashier can
    // correct it; the next press builds a new sale with a new id. After other failures it stays as
    // it is.
    if (HttpFailure::isDefiniteRefusal(failure) && stillShown())
        till.m_retained.reset();
    QCoro::Task<QList<OutboxRow>> reading = m_session->local().pending(scope().scope());
    const QList<OutboxRow> queued = co_await std::move(reading);
    bool isQueued = false;
    for (const OutboxRow &row : queued)
        isQueued = isQueued || row.id == saleId;
    // The cart is emptied for a queued sale, since completing it again would create a second sale
    // under another id. If the business has changed, only the failure text is given and the
    // session is left alone.
    if (isQueued && scope().sameBusiness()) {
        m_session->setConnection(false, QString::fromLatin1(offlineSale::kPendingStatus));
        message(QStringLiteral("Transaction queued. Review Sync before retrying: ") + describe(failure));
        if (stillShown()) {
            till.m_cart.clear();
            till.m_retained.reset();  // the outbox owns it now
        }
        m_session->notify();
    } else {
        message(describe(failure));
    }
}
