#include "base/util/document_download.h"

#include <QStringDecoder>

#include "base/net/api.h"
#include "base/net/http_failure.h"
#include "base/util/format_error.h"

QCoro::Task<QByteArray> downloadDocument(std::shared_ptr<Api> api, QString path)
{
    try {
        QCoro::Task<HttpReply> fetching = api->client().get(std::move(path), HttpReplyType::Bytes);
        const HttpReply reply = co_await std::move(fetching);
        co_return reply.bytes();
    } catch (HttpFailure &failure) {
        decodeByteBody(failure);
        throw;
    }
}

QCoro::Task<QByteArray> downloadPdf(std::shared_ptr<Api> api, QString path)
{
    QCoro::Task<QByteArray> fetching = downloadDocument(std::move(api), std::move(path));
    QByteArray bytes = co_await std::move(fetching);
    requirePdf(bytes);
    co_return bytes;
}

void requirePdf(const QByteArray &bytes)
{
    if (!bytes.startsWith("%PDF-"))
        throw FormatError(QString::fromLatin1(PdfRefusal));
}

void decodeByteBody(HttpFailure &failure)
{
    const QByteArray *bytes = std::get_if<QByteArray>(&failure.body());
    if (!bytes || bytes->isEmpty())
        return;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*bytes);
    if (utf8.hasError())
        return;
    const Json parsed = json::parseOrDiscarded(text.toUtf8());
    // A JSON refusal reads as the platform's own words; other text (an error page of a proxy,
    // plain text) is handed on as text, which describe() words as it words any text reply.
    if (!parsed.is_discarded())
        failure.setBody(parsed);
    else
        failure.setBody(text);
}
