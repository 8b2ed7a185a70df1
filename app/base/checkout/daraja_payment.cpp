#include "base/checkout/daraja_payment.h"

#include "base/checkout/daraja_attempt.h"
#include "base/net/api.h"
#include "base/net/http_failure.h"
#include "base/util/clock.h"
#include "base/util/describe.h"

std::shared_ptr<DarajaPayment> DarajaPayment::create(std::shared_ptr<Api> api, const QString &phone, const Json &sale,
                                                     Hooks hooks)
{
    Json body = Json::object();
    body["phone"] = json::toStd(phone.trimmed());
    body["sale"] = sale;
    return std::shared_ptr<DarajaPayment>(
        new DarajaPayment(std::move(api), std::move(body), json::textAt(sale, "id"), std::move(hooks)));
}

DarajaPayment::DarajaPayment(std::shared_ptr<Api> api, Json body, QString saleId, Hooks hooks)
    : m_scope(std::move(api), nullptr), m_body(std::move(body)), m_saleId(std::move(saleId)), m_hooks(std::move(hooks)),
      m_deadline(Clock::instance().now().addSecs(DeadlineSeconds)), m_timer(Clock::instance().createTimer())
{
}

DarajaPayment::~DarajaPayment() = default;

void DarajaPayment::close()
{
    m_closed = true;
    m_timer->stop();
}

void DarajaPayment::changed() const
{
    if (!m_closed && m_hooks.changed)
        m_hooks.changed();
}

QString DarajaPayment::state() const
{
    return m_attempt ? json::textAt(*m_attempt, "state") : QString();
}

bool DarajaPayment::pollScheduled() const
{
    return m_timer->isActive();
}

bool DarajaPayment::offersCheckStatus() const
{
    return m_attempt && !daraja_attempt::isClosedForRecheck(state());
}

bool DarajaPayment::isFinal() const
{
    return daraja_attempt::isTerminal(state());
}

QString DarajaPayment::closeText() const
{
    return state() == QLatin1String("paid") ? QStringLiteral("Continue to receipt") : QStringLiteral("Close");
}

QCoro::Task<> DarajaPayment::start()
{
    const std::shared_ptr<DarajaPayment> self = shared_from_this();
    if (m_busy || m_polling || m_closed)
        co_return;
    m_timer->stop();
    m_busy = true;
    changed();
    try {
        // Only a JSON object (the attempt) answers the prompt; anything else leaves its outcome
        // open, and the attempt is then looked up by its sale.
        QCoro::Task<Json> creating = m_scope.api()->remoteWriteRecord(
            "POST", QString::fromLatin1(daraja_attempt::AttemptsPath), m_body, QString(), Api::Confirmation::AnyObject);
        Json reply = co_await std::move(creating);
        if (!stillOpen())
            co_return;
        m_attempt = std::move(reply);
        m_message.clear();
    } catch (...) {
        if (!stillOpen())
            co_return;
        const std::exception_ptr failure = std::current_exception();
        m_message = describe(failure);
        // A definite refusal settles the attempt as rejected; with no answer (or 500 and above)
        // the outcome stays open and the attempt stays as it was.
        if (HttpFailure::isDefiniteRefusal(failure))
            m_attempt = Json{{"state", "rejected"}, {"message", json::toStd(m_message)}};
    }
    m_busy = false;
    schedule();
    changed();
}

QCoro::Task<> DarajaPayment::check()
{
    const std::shared_ptr<DarajaPayment> self = shared_from_this();
    if (m_busy || m_polling || m_closed)
        co_return;
    m_timer->stop();
    m_busy = true;
    changed();
    try {
        QCoro::Task<Json> asking = m_scope.api()->remoteWriteRecord("POST", daraja_attempt::path(m_saleId), Json::object(),
                                                                    QString(), Api::Confirmation::AnyObject);
        Json reply = co_await std::move(asking);
        if (!stillOpen())
            co_return;
        m_attempt = std::move(reply);
        m_message.clear();
    } catch (...) {
        if (!stillOpen())
            co_return;
        m_message = describe(std::current_exception());
    }
    m_busy = false;
    schedule();
    changed();
}

void DarajaPayment::schedule()
{
    m_timer->stop();
    if (m_closed)
        return;
    if (isFinal() || m_polls >= MaximumPolls || Clock::instance().now() > m_deadline)
        return;
    const std::weak_ptr<DarajaPayment> weak = weak_from_this();
    QObject::disconnect(m_timer.get(), &ClockTimer::timeout, nullptr, nullptr);
    QObject::connect(m_timer.get(), &ClockTimer::timeout, m_timer.get(), [weak] {
        if (const std::shared_ptr<DarajaPayment> self = weak.lock())
            self->poll();
    });
    m_timer->start(std::chrono::milliseconds(PollIntervalMs), false);
}

QCoro::Task<> DarajaPayment::poll()
{
    const std::shared_ptr<DarajaPayment> self = shared_from_this();
    if (m_closed || m_busy || m_polling || isFinal())
        co_return;
    m_polling = true;
    ++m_polls;
    try {
        // Every fifth poll asks the provider again; the others read the platform's record. An
        // attempt whose creation got no answer is polled by its sale, so one that did reach the
        // platform is found.
        const QString path = daraja_attempt::path(m_saleId);
        QCoro::Task<Json> asking = m_polls % RecheckEvery == 0
                                       ? m_scope.api()->remoteWriteRecord("POST", path, Json::object(), QString(),
                                                                          Api::Confirmation::AnyObject)
                                       : m_scope.api()->remoteGet(path);
        Json reply = co_await std::move(asking);
        // A reply that is not the attempt (a portal's page) is no news of it.
        if (stillOpen() && reply.is_object()) {
            m_attempt = std::move(reply);
            m_message.clear();
        }
    } catch (...) {
        // A failed poll is not shown; the next one follows.
    }
    m_polling = false;
    schedule();
    changed();
}
