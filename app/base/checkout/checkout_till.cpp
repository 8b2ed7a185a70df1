/*
 * Runs one till: it guards the cart and inputs against changes while a step is recording, and
 * carries out the steps that wait for the server or a dialog. Cashier actions test locked() first,
 * change the cart or the Session, and mostly end in changed() so the page redraws. Waiting
 * operations hold a shared pointer to the till and test whether it is still shown before they
 * touch it again. TillHold pairs hold() with release() around a step, and close() balances the
 * count taken in the constructor.
 */
#include "base/checkout/checkout_till.h"

#include "base/checkout/approved_prices.h"
#include "base/checkout/product_lookup.h"
#include "base/checkout/sale_completion.h"
#include "base/checkout/scan_code.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "base/session/session.h"

namespace {

Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(json::toStd(*value)) : Json();
}

}  // namespace

std::shared_ptr<CheckoutTill> CheckoutTill::open(Session *session, std::optional<Json> document, Hooks hooks)
{
    // The constructor is private, so std::make_shared could not call it. The till has to be owned
    // by a shared_ptr, because the coroutines call shared_from_this().
    std::shared_ptr<CheckoutTill> till(new CheckoutTill(session, std::move(hooks)));
    if (document)
        till->loadDocument(*document);
    return till;
}

CheckoutTill::CheckoutTill(Session *session, Hooks hooks)
    : m_session(session), m_opened(session), m_hooks(std::move(hooks))
{
    // Counts this till as open; close() gives the count back once.
    session->checkoutOpened();
    // The search lines of a big catalogue are built on a worker; the till shows them once there.
    m_search.setOnReady([this] { changed(); });
}

CheckoutTill::~CheckoutTill()
{
    close();
}

void CheckoutTill::close()
{
    // The destructor calls close() again after an explicit close, and this test keeps the Session
    // from counting the till out twice.
    if (!m_open)
        return;
    // Cleared before the Session is told, so changed() and message() are already silent if that
    // call leads back here.
    m_open = false;
    if (m_session)
        m_session->checkoutClosed();
}

Session *CheckoutTill::session() const
{
    return m_session;
}

bool CheckoutTill::isShown() const
{
    return m_open && m_opened.stillSame();
}

void CheckoutTill::loadDocument(const Json &document)
{
    try {
        CheckoutHandOver handOver = CheckoutHandOver::read(document);
        m_cart = handOver.cart();
        m_inputs.customerId = handOver.customerId();
        // Moved last: the cart and customer are taken from the local handOver first, and
        // m_handOver stays empty if any of these reads throws.
        m_handOver = std::move(handOver);
    } catch (...) {
        // Nothing of a record that cannot be read is billed; the desk has to send it again.
        m_cart = Cart();
        // An empty cart that is also fixed refuses add, scan and replaceLine, so a failed record
        // cannot be turned into an ordinary sale.
        m_cart.setFixed(true);
        m_documentError = QStringLiteral("This bill cannot be loaded: ") + describe(std::current_exception());
    }
}

void CheckoutTill::changed() const
{
    if (m_open && m_hooks.changed)
        m_hooks.changed();
}

void CheckoutTill::message(const QString &text) const
{
    if (m_open && m_hooks.message)
        m_hooks.message(text);
}

void CheckoutTill::hold()
{
    // m_session is a QPointer and turns null when the Session is destroyed, hence the test before
    // each use.
    if (m_session)
        m_session->setCheckoutBusy(true);
    // Set before changed(), so the redraw already sees the till as locked.
    m_recording = true;
    changed();
}

void CheckoutTill::release()
{
    // Cleared even when the till has left the screen, since the Session may live on and would
    // otherwise stay busy.
    if (m_session)
        m_session->setCheckoutBusy(false);
    // A till no longer shown keeps m_recording set, so locked() stays true and late input is still
    // refused.
    if (isShown()) {
        m_recording = false;
        changed();
    }
}

// The guard owns a share of the till, so the till cannot be destroyed before the destructor has
// released it.
TillHold::TillHold(std::shared_ptr<CheckoutTill> till) : m_till(std::move(till))
{
    m_till->hold();
}

TillHold::~TillHold()
{
    m_till->release();
}

bool CheckoutTill::locked() const
{
    return m_recording || m_retained || (m_session && m_session->foregroundSync());
}

TillFacts CheckoutTill::facts() const
{
    TillFacts facts;
    facts.recording = m_recording;
    // With the Session gone, synchronisation and shift both read as false instead of going through
    // a null pointer.
    facts.foregroundSync = m_session && m_session->foregroundSync();
    facts.retained = m_retained.has_value();
    facts.cartEmpty = m_cart.isEmpty();
    facts.shiftOpen = m_session && m_session->shift().has_value();
    facts.mpesaPromptAvailable = bool(m_hooks.requestMpesaPayment);
    if (m_session)
        facts.modules = m_session->modules();
    facts.handOver = handOver();
    facts.inputs = m_inputs;
    facts.cartTotal = m_cart.total();
    return facts;
}

const std::vector<qsizetype> &CheckoutTill::matchingProducts(const QString &text)
{
    // Static because the function returns a reference; a local vector would be gone by the time
    // the caller reads it.
    static const std::vector<qsizetype> nothing;
    return m_session ? m_search.matching(m_session->products(), text) : nothing;
}

bool CheckoutTill::searchIndexing() const
{
    return m_search.indexing();
}

bool CheckoutTill::add(const Json &product)
{
    if (locked() || m_cart.isFixed())
        return false;
    try {
        // There are two kinds of refusal: false from the cart is silent, while an exception is
        // explained to the cashier.
        if (!m_cart.add(product))
            return false;
    } catch (...) {
        message(describe(std::current_exception()));
        return false;
    }
    changed();
    return true;
}

bool CheckoutTill::remove(const QString &productId)
{
    if (locked() || !m_cart.remove(productId))
        return false;
    changed();
    return true;
}

bool CheckoutTill::replaceLine(const QString &productId, CartLine line)
{
    // The line may have been removed while its dialog was open. Refusing unknown ids means put()
    // is only called for a line that is in the cart.
    if (locked() || m_cart.isFixed() || !m_cart.contains(productId))
        return false;
    m_cart.put(productId, std::move(line));
    changed();
    return true;
}

ScanOutcome CheckoutTill::scan(const QString &text)
{
    if (locked() || m_cart.isFixed() || !m_session)
        return {};
    const QString code = productScanCode(text);
    if (code.isEmpty())
        return {};
    const QByteArray utf8 = code.toUtf8();
    // wanted points into utf8's buffer, so utf8 must stay alive and unchanged through the loop.
    const std::string_view wanted(utf8.constData(), std::size_t(utf8.size()));
    std::vector<std::size_t> matches;
    for (const CompactRecord product : m_session->products()) {
        // Skipped before comparing, so an archived product that shares a code with an active one
        // does not make the code ambiguous.
        if (product.isTrue("archived"))
            continue;
        // One test for all three fields, so a product whose barcode equals its SKU is pushed once
        // and does not count as two matches.
        if (product.view("barcode") == wanted || product.view("sku") == wanted || product.view("id") == wanted)
            matches.push_back(product.index());
    }
    // Tried only when no product matched, so a product's own code wins over a pack barcode.
    if (matches.empty() && m_session->modules().contains(QStringLiteral("liquor")))
        return ScanOutcome::pack(code);
    if (matches.empty())
        return {QStringLiteral("No active product matches \"%1\". Check its barcode in Products.").arg(code), true};
    // Nothing is added here, because picking one of several matches could bill the wrong product.
    if (matches.size() > 1)
        return {QStringLiteral("Code \"%1\" matches more than one product. Give each product a unique "
                               "barcode or code.")
                    .arg(code),
                true};
    const Json product = m_session->products()[matches.front()].json();
    try {
        m_cart.add(product);
    } catch (...) {
        // The failure goes into the outcome rather than through message(), so the scan's caller
        // gets it as an error hint.
        return {describe(std::current_exception()), true};
    }
    changed();
    // Read back after adding, so the hint shows the quantity of the whole line and not just the
    // unit added now.
    const CartLine *line = m_cart.find(productLookup::id(product));
    return {QStringLiteral("Added ") + productLookup::displayName(product) + QStringLiteral(" · Quantity ")
                + (line ? line->quantity.toString() : QString()),
            false};
}

bool CheckoutTill::earnsCommission(const QString &productId) const
{
    const std::optional<CompactRecord> product = m_session ? m_session->products().find(productId) : std::nullopt;
    return product && product->isTrue("commission_staff_enabled");
}

void CheckoutTill::chooseBranch(const std::optional<QString> &branch)
{
    if (!locked() && m_session)
        m_session->setBranch(branch);
}

void CheckoutTill::chooseDevice(const std::optional<QString> &device)
{
    if (!locked() && m_session)
        m_session->setDevice(device);
}

void CheckoutTill::chooseCustomer(const std::optional<QString> &customerId)
{
    if (locked())
        return;
    // An empty id is stored as no customer, so later code has one form of "none" to test for.
    m_inputs.customerId = customerId && !customerId->isEmpty() ? customerId : std::nullopt;
    changed();
}

QCoro::Task<> CheckoutTill::openShift()
{
    // The coroutine frame itself holds only a bare this pointer; self keeps the till alive across
    // the waits.
    const std::shared_ptr<CheckoutTill> self = shared_from_this();
    QPointer<Session> session = m_session;
    if (!isShown())
        co_return;
    Json body = Json::object();
    body["branch"] = textOrNull(session->branch());
    body["opening_cash"] = "0";
    try {
        QCoro::Task<Json> opening = m_opened.api()->post(QStringLiteral("/api/shifts/"), std::move(body));
        co_await std::move(opening);
        // Another user or business may be signed in after the wait, and the refresh must not run
        // on their behalf.
        if (!m_opened.stillSame())
            co_return;
        // The refresh brings the new shift, with the branch it was opened in.
        QCoro::Task<> refresh = session->refresh();
        co_await std::move(refresh);
    } catch (...) {
        if (isShown())
            message(describe(std::current_exception()));
    }
}

QCoro::Task<> CheckoutTill::applyApprovedPrices()
{
    const std::shared_ptr<CheckoutTill> self = shared_from_this();
    if (locked() || m_handOver || !isShown())
        co_return;
    const std::optional<QString> branch = m_session->branch();
    if (!branch) {
        message(QStringLiteral("Choose a branch first."));
        co_return;
    }
    // Declared outside the try block, so the till stays locked through every quote request and is
    // released on each way out.
    const TillHold held(self);
    std::exception_ptr failure;
    try {
        const std::vector<approvedPrices::Quote> quotes =
            approvedPrices::quotes(m_cart, m_session->products(), branch, m_inputs.customerId);
        // Replies are collected first and applied together. If the third of three requests throws,
        // apply() is never reached and the cart keeps all its old prices.
        std::vector<std::pair<QString, Json>> replies;
        for (const approvedPrices::Quote &quote : quotes) {
            QCoro::Task<Json> asking = m_opened.api()->post(QString::fromLatin1(approvedPrices::kQuotePath), quote.body);
            Json reply = co_await std::move(asking);
            if (!isShown())
                break;
            replies.emplace_back(quote.productId, std::move(reply));
        }
        if (isShown()) {
            approvedPrices::apply(m_cart, replies);
            message(QString::fromLatin1(approvedPrices::kRefreshedMessage));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && isShown())
        message(describe(failure));
}

// productId is taken by value because the coroutine goes on after its first wait, when a caller's
// string might be gone.
QCoro::Task<bool> CheckoutTill::chooseServiceStaff(QString productId, bool checkout)
{
    const std::shared_ptr<CheckoutTill> self = shared_from_this();
    // With checkout set the lock is not tested, since a caller that holds the till for its own
    // step would otherwise be refused.
    if ((!checkout && locked()) || !isShown())
        co_return false;
    if (m_handOver && !m_handOver->allowsServiceStaff())
        co_return false;
    try {
        const QString path = QStringLiteral("/api/industry/commissions/assignment-options/?")
            + http::queryString({{QStringLiteral("branch"), m_session->branch().value_or(QString())},
                                 {QStringLiteral("service"), productId}});
        QCoro::Task<Json> loading = m_opened.api()->list(path);
        const Json options = co_await std::move(loading);
        if (!isShown())
            co_return false;
        if (checkout && options.empty())
            co_return true;  // nobody can be credited with it, so nobody needs to be chosen
        if (!m_hooks.pickStaff)
            co_return false;
        QCoro::Task<std::optional<QString>> picking = m_hooks.pickStaff(options);
        const std::optional<QString> chosen = co_await std::move(picking);
        // Looked up only after the dialog, because a pointer taken earlier could dangle if the
        // cart changed during the wait.
        CartLine *line = isShown() ? m_cart.find(productId) : nullptr;
        if (!chosen || !line)
            co_return false;
        QString name;
        // The dialog answers with an id only, so the name comes from the same options; it stays
        // empty if no option has that id.
        for (const Json &option : options) {
            if (json::textAt(option, "id") == *chosen)
                name = json::textAt(option, "name");
        }
        line->setServiceStaff(*chosen, name);
        changed();
        co_return true;
    } catch (...) {
        if (isShown())
            message(describe(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> CheckoutTill::complete(Decimal total)
{
    const std::shared_ptr<CheckoutTill> self = shared_from_this();
    // The steps live in SaleCompletion, a friend that can reach this till's private state; it is
    // handed self, so it shares ownership.
    QCoro::Task<> completion = SaleCompletion::run(self, std::move(total));
    co_await std::move(completion);
}
