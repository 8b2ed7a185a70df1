/*
 * Carries one write dialog from a button press to an accepted write or an error line. Both submit
 * paths pass a body builder and a sender to the shared WriteRequest, await its result and turn a
 * failure into the text in m_error. A press that arrives while a request runs returns before
 * touching that text. The revisable path also remembers the last definite refusal, which decides
 * whether the next body keeps its identifier.
 */
#include "base/desk_kit/desk_write.h"

#include <QUuid>

#include "base/util/describe.h"

// Must hand out a shared pointer, because both submit paths call shared_from_this().
std::shared_ptr<DeskWrite> DeskWrite::create(WritePolicy policy, DeskWriteTexts texts)
{
    return std::shared_ptr<DeskWrite>(new DeskWrite(policy, std::move(texts)));
}

DeskWrite::DeskWrite(WritePolicy policy, DeskWriteTexts texts)
    : m_request(WriteRequest::create(policy)), m_texts(std::move(texts)),
      m_clientId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

QString DeskWrite::buttonText() const
{
    // Saving wins over frozen, so a running retry shows the saving text.
    if (saving())
        return m_texts.saving;
    return frozen() ? m_texts.retry : m_texts.confirm;
}

QCoro::Task<bool> DeskWrite::submit(WriteRequest::Builder build, WriteRequest::Sender send)
{
    if (saving())
        co_return false;
    // The dialog may close while the request runs; the state stays until the reply is in.
    const std::shared_ptr<DeskWrite> keep = shared_from_this();
    m_error.reset();
    QCoro::Task<WriteResult> attempting = m_request->attempt(std::move(build), std::move(send));
    const WriteResult result = co_await std::move(attempting);
    if (result.ignored)
        co_return false;
    if (result.succeeded())
        co_return true;
    QString text = describe(result.failure->error);
    const bool withRetryLine = !m_texts.retryLine.isEmpty()
                               && (!result.failure->refusedInput || m_texts.retryLineOnRefusal);
    if (withRetryLine)
        text += QLatin1Char('\n') + m_texts.retryLine;
    m_error = text;
    co_return false;
}

QCoro::Task<bool> DeskWrite::submitRevisable(std::function<Json(const QString &clientId)> build,
                                             WriteRequest::Sender send)
{
    if (saving())
        co_return false;
    const std::shared_ptr<DeskWrite> keep = shared_from_this();
    const auto withoutId = [](Json body) {
        if (body.is_object())
            body.erase("id");
        return body;
    };
    // The body this press sends: the kept one on a retry, else the one built now.
    std::optional<Json> sent = frozenBody();
    const auto builder = [this, &sent, build, withoutId] {
        Json body = build(m_clientId);
        // With {id: A, qty: 2} refused, a body with qty 3 differs and is rebuilt under a new
        // identifier; qty 2 again keeps A.
        if (m_refused && withoutId(body) != *m_refused) {
            m_clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            body = build(m_clientId);
        }
        sent = body;
        return body;
    };
    m_error.reset();
    QCoro::Task<WriteResult> attempting = m_request->attempt(builder, std::move(send));
    const WriteResult result = co_await std::move(attempting);
    if (result.ignored)
        co_return false;
    if (result.succeeded())
        co_return true;
    // Only a definite refusal by the platform is remembered; after an uncertain failure the write
    // may have gone through.
    if (!result.failure->refusedInput && !result.failure->uncertain() && sent)
        m_refused = withoutId(*sent);
    QString text = describe(result.failure->error);
    if (!m_texts.retryLine.isEmpty() && (!result.failure->refusedInput || m_texts.retryLineOnRefusal))
        text += QLatin1Char('\n') + m_texts.retryLine;
    m_error = text;
    co_return false;
}
