/*
 * Holds the list of payment attempts and runs the two requests behind it. load() fetches and
 * replaces the list; recheck() posts to one attempt, awaits the confirm hook and perhaps the
 * receipt hook, and ends in load(), whether the request succeeded or threw. Both share m_busy and
 * m_error, and after an awaited request they test stillOpen() and drop the result once the object
 * is closed or the scope has changed.
 */
#include "base/checkout/daraja_requests.h"

#include "base/checkout/daraja_attempt.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"

std::shared_ptr<DarajaRequests> DarajaRequests::create(std::shared_ptr<Api> api, QString userId, Hooks hooks)
{
    return std::shared_ptr<DarajaRequests>(new DarajaRequests(std::move(api), std::move(userId), std::move(hooks)));
}

DarajaRequests::DarajaRequests(std::shared_ptr<Api> api, QString userId, Hooks hooks)
    : m_scope(std::move(api), nullptr), m_userId(std::move(userId)), m_hooks(std::move(hooks))
{
}

void DarajaRequests::changed() const
{
    if (m_open && m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<> DarajaRequests::load()
{
    // The local pointer keeps the object alive while the coroutine is suspended, even if the owner
    // lets go of it meanwhile.
    const std::shared_ptr<DarajaRequests> self = shared_from_this();
    m_busy = true;
    changed();
    try {
        QCoro::Task<Json> reading = m_scope.api()->remoteGet(QString::fromLatin1(daraja_attempt::AttemptsPath));
        Json listed = co_await std::move(reading);
        if (!stillOpen())
            co_return;
        // The throw lands in the catch below, so a reply of another shape becomes an error text
        // and m_requests is not touched.
        if (!listed.is_array())
            throw AppError(QStringLiteral("The payment requests could not be read."));
        m_requests = Json::array();
        for (Json &attempt : listed) {
            // Entries that are not objects are dropped: a reply of one object, a null and a number
            // leaves one request.
            if (attempt.is_object())
                m_requests.push_back(std::move(attempt));
        }
        m_error.clear();
    } catch (...) {
        if (!stillOpen())
            co_return;
        m_error = describe(std::current_exception());  // the list shown before stays
    }
    m_busy = false;
    changed();
}

QCoro::Task<> DarajaRequests::recheck(QString attemptId)
{
    const std::shared_ptr<DarajaRequests> self = shared_from_this();
    if (m_busy)
        co_return;
    m_busy = true;
    changed();
    try {
        // Only the attempt itself (a JSON object) may open a paid receipt.
        QCoro::Task<Json> asking = m_scope.api()->remoteWriteRecord("POST", daraja_attempt::path(attemptId), Json::object(),
                                                                    QString(), Api::Confirmation::AnyObject);
        const Json attempt = co_await std::move(asking);
        if (!stillOpen())
            co_return;
        bool continues = false;
        if (m_hooks.confirm) {
            QCoro::Task<bool> confirming = m_hooks.confirm(attempt);
            continues = co_await std::move(confirming);
        }
        // Tested again because the confirm hook may have been awaited for long, and the object may
        // have been closed in that time.
        if (!stillOpen())
            co_return;
        // Without a confirm hook "continues" stays false, so no receipt opens; a user who
        // continues with a "failed" attempt gets none either.
        if (continues && json::textAt(attempt, "state") == QLatin1String("paid") && m_hooks.openReceipt) {
            ReceiptRequest request;
            request.saleId = json::textAt(attempt, "sale_id");
            request.userId = m_userId;
            if (const Json &snapshot = json::at(attempt, "checkout_receipt"); snapshot.is_object())
                request.snapshot = snapshot;
            request.automatic = false;
            QCoro::Task<> opening = m_hooks.openReceipt(std::move(request));
            co_await std::move(opening);
        }
    } catch (...) {
        if (!stillOpen())
            co_return;
        m_error = describe(std::current_exception());
    }
    if (!stillOpen())
        co_return;
    // Lowered just before load(), which raises it again before it waits for its own reply.
    m_busy = false;
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
}

QString DarajaRequests::headline(const Json &attempt)
{
    return QStringLiteral("KES ") + json::textAt(attempt, "amount") + QStringLiteral(" · ") + json::textAt(attempt, "phone")
           + QStringLiteral(" · ") + json::textAt(attempt, "state");
}

QString DarajaRequests::timeLine(const Json &attempt)
{
    return json::textAt(attempt, "created_at") + QStringLiteral(" · ") + json::textAt(attempt, "environment");
}

QString DarajaRequests::buttonText(const Json &attempt)
{
    return json::textAt(attempt, "state") == QLatin1String("paid") ? QStringLiteral("Open receipt")
                                                                   : QStringLiteral("Check payment status");
}
