/*
 * Switches one product to serial tracking in two steps. choose reads a product's stock balances
 * and stores both; the page then fills m_serials per branch, and enable sends what body makes of
 * the balances and the typed lines. Both steps rely on m_product, which picks the request path,
 * and on m_write, which holds the error and the state of the request. Each keeps the form alive
 * with a shared pointer while it waits.
 */
#include "base/desk_kit/confirmed_sender.h"
#include "base/service/serial_initialize_form.h"

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/compact_list_builder.h"
#include "base/util/describe.h"

std::shared_ptr<SerialInitializeForm> SerialInitializeForm::open(std::shared_ptr<Api> api, CompactList candidates,
                                                                 std::function<void()> changed,
                                                                 Session *session)
{
    return std::shared_ptr<SerialInitializeForm>(
        new SerialInitializeForm(std::move(api), std::move(candidates), std::move(changed), session));
}

SerialInitializeForm::SerialInitializeForm(std::shared_ptr<Api> api, CompactList candidates,
                                           std::function<void()> changed, Session *session)
    : m_scope(std::move(api), session), m_candidates(std::move(candidates)), m_changed(std::move(changed)),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed,
                                {QStringLiteral("Enable exact serial tracking"),
                                 QStringLiteral("Enable exact serial tracking"), QStringLiteral("Saving…"),
                                 QString::fromUtf8(RetryLine), false}))
{ }

void SerialInitializeForm::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

// Any item_kind other than "service" counts as goods here.
CompactList SerialInitializeForm::candidatesOf(const CompactList &products)
{
    return CompactListBuilder::kept(products, [](const CompactRecord &product) {
        return product.text("item_kind") != QLatin1String("service") && !product.isTrue("serial_tracking")
               && !product.isTrue("archived");
    });
}

QString SerialInitializeForm::candidateLabel(const CompactRecord &product)
{
    return candidateLabel(product.json());
}

// Name "Phone", no display name and sku "P1" give "Phone (P1)".
QString SerialInitializeForm::candidateLabel(const Json &product)
{
    const QString display = json::textAt(product, "display_name");
    return (display.isEmpty() ? json::textAt(product, "name") : display) + QStringLiteral(" (")
           + json::textAt(product, "sku") + QLatin1Char(')');
}

QCoro::Task<> SerialInitializeForm::choose(QString product)
{
    // Once the request is frozen the product must stay too: enable builds its path from m_product
    // on each try, so a new choice would send the frozen body to another product's address.
    if (saving() || m_write->frozen())
        co_return;
    const std::shared_ptr<SerialInitializeForm> self = shared_from_this();
    m_choosing = true;
    changed();
    try {
        QCoro::Task<Json> reading = m_scope.api()->get(
            http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"), QStringLiteral("items"),
                           product, QStringLiteral("initialize")}));
        const Json reply = co_await std::move(reading);
        if (!m_scope.current())
            co_return;
        // The product is set only together with its balances, so a failed read leaves the earlier
        // product, balances and typed lines as they were.
        m_product = product;
        // A reply without a balances array is treated as one with no stock, and body then yields
        // no units.
        m_balances = json::at(reply, "balances").is_array() ? json::at(reply, "balances") : Json::array();
        // Every branch field is emptied; a field is kept per branch until the dialog closes.
        for (auto it = m_serials.begin(); it != m_serials.end(); ++it)
            it.value().clear();
        m_write->setError(std::nullopt);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_write->setError(describe(std::current_exception()));
    }
    m_choosing = false;
    changed();
}

Json SerialInitializeForm::body() const
{
    Json units = Json::array();
    // Only branches in the balances are sent, so lines stored under another branch are left out.
    // For branch 3 the text "A1", a blank line and " B2 " gives two units, A1 and B2. The branch's
    // text is only the lookup key; the unit carries the JSON value from the balance. Repeated
    // serials pass through.
    for (const Json &balance : m_balances) {
        const QString branch = json::textAt(balance, "branch");
        for (const QString &line : m_serials.value(branch).split(QLatin1Char('\n'))) {
            const QString serial = line.trimmed();
            if (serial.isEmpty())
                continue;
            Json unit = Json::object();
            unit["branch"] = json::at(balance, "branch");
            unit["serial"] = json::toStd(serial);
            units.push_back(std::move(unit));
        }
    }
    Json body = Json::object();
    body["operation_id"] = json::toStd(m_write->clientId());
    body["units"] = std::move(units);
    return body;
}

QCoro::Task<bool> SerialInitializeForm::enable()
{
    if (!canEnable())
        co_return false;
    const std::shared_ptr<SerialInitializeForm> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("serials"),
                                        QStringLiteral("items"), *m_product, QStringLiteral("initialize")});
    // A QCoro task starts running when it is called, so the changed() below reports a request
    // already under way. The body is passed as a function, which leaves it to m_write when to
    // build it; its captured this stays valid because self is held until the end.
    QCoro::Task<bool> sending = m_write->submit(
        [this] { return body(); }, confirmedSender(api, "POST", path));
    changed();
    const bool done = co_await std::move(sending);
    changed();
    co_return done;
}
