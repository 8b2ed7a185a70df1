/*
 * Chooses the user's text for a failure by its type: an HTTP failure first, then the program's own
 * errors, then any other exception's what(). For HTTP failures describeHttp goes from the most
 * specific case to the least: an HTML page, a JSON object, no reply at all, and last whatever text
 * the body yields. The exception_ptr overload rethrows to recover the type and hands over to the
 * other one. Where nothing readable is found, a fixed sentence is used.
 */
#include "base/util/describe.h"

#include <QStringList>

#include "base/platform/platform_error.h"
#include "base/util/app_error.h"
#include "base/net/http_failure.h"
#include "base/records/record_label.h"

namespace {

const QString NoServerText =
    QStringLiteral("Cannot reach the server. Check your connection and server address.");

// The body as text when it is text: a text reply, or a JSON string.
std::optional<QString> bodyText(const HttpReplyBody &body)
{
    if (const QString *text = std::get_if<QString>(&body))
        return *text;
    // An empty JSON string still counts as text here; replyText is the one that passes over it.
    if (const Json *value = std::get_if<Json>(&body); value && value->is_string())
        return json::text(*value);
    return std::nullopt;
}

bool isHtmlPage(const HttpReplyBody &body)
{
    const std::optional<QString> text = bodyText(body);
    // The markers may stand anywhere, so a page that opens with blanks or a comment is still
    // recognised.
    return text && (text->contains(QLatin1String("<html")) || text->contains(QLatin1String("<!DOCTYPE")));
}

QString valueText(const Json &value)
{
    if (!value.is_array())
        return json::text(value);
    // A field with several messages is put on one line, separated by commas.
    QStringList parts;
    for (const Json &element : value)
        parts.append(json::text(element));
    return parts.join(QStringLiteral(", "));
}

QString objectLines(const Json &object)
{
    QStringList lines;
    for (const auto &[key, value] : object.items()) {
        const QString name = json::toQString(key);
        // The value under "detail" is shown without a label, while other keys are put before their
        // value as a label.
        if (name == QLatin1String("detail"))
            lines.append(valueText(value));
        else
            lines.append(recordLabel(name) + QStringLiteral(": ") + valueText(value));
    }
    return lines.join(QLatin1Char('\n'));
}

QString replyText(const HttpReplyBody &body)
{
    if (const std::optional<QString> text = bodyText(body); text && !text->isEmpty())
        return *text;
    // Strings were dealt with above and describeHttp takes objects earlier, so this serves arrays,
    // numbers and booleans.
    if (const Json *value = std::get_if<Json>(&body); value && !value->is_null() && !value->is_string())
        return json::text(*value);
    // Bytes that are readable text are shown as such; a binary document is not.
    if (const QByteArray *bytes = std::get_if<QByteArray>(&body); bytes && !bytes->isEmpty()) {
        const QString text = QString::fromUtf8(*bytes);
        // Bytes that are not valid UTF-8 decode to the replacement character. The zero byte is
        // valid UTF-8, so it needs its own test.
        if (!text.contains(QChar::ReplacementCharacter) && !bytes->contains('\0'))
            return text;
    }
    return QStringLiteral("Request failed.");
}

QString describeHttp(const HttpFailure &failure)
{
    const HttpReplyBody &body = failure.body();
    // Must come before replyText, which would show the page's markup to the user as plain text.
    if (failure.hasReply() && isHtmlPage(body)) {
        const std::optional<int> status = failure.status();
        return QStringLiteral("The server could not load this page. Try again or contact TAVOLY support. Error ")
               + (status ? QString::number(*status) : QStringLiteral("unknown")) + QLatin1Char('.');
    }
    // Tested before hasReply, so an object in the body is shown even when the failure counts as
    // having no reply.
    if (const Json *value = std::get_if<Json>(&body); value && value->is_object())
        return objectLines(*value);
    if (!failure.hasReply()) {
        // A reply came and was refused: saying the server cannot be reached would be wrong.
        if (failure.isUnusableReply())
            return failure.message();
        // This header marks a request to the local workspace, where advice about the connection
        // and server address would mislead.
        if (failure.request().headers.contains("X-Native-Local"))
            return QStringLiteral("The saved phone/PC workspace did not respond (") + failure.kindName()
                   + QStringLiteral("). Existing records are retained. This is a local workspace error.");
        return NoServerText;
    }
    return replyText(body);
}

}  // namespace

QString describe(const std::exception &failure)
{
    // Stays ahead of the AppError test so that the reply decides the wording even if the failure
    // is both.
    if (const auto *http = dynamic_cast<const HttpFailure *>(&failure))
        return describeHttp(*http);
    if (const auto *own = dynamic_cast<const AppError *>(&failure))
        return own->text();
    if (const auto *service = dynamic_cast<const PlatformError *>(&failure))
        return service->text();
    const QString text = QString::fromUtf8(failure.what());
    return text.isEmpty() ? QStringLiteral("Something went wrong.") : text;
}

QString describe(const std::exception_ptr &failure)
{
    // Rethrowing a null exception_ptr is undefined, so it is caught here.
    if (!failure)
        return QStringLiteral("Something went wrong.");
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return describe(error);
    } catch (...) {
        // Reached by thrown values that do not derive from std::exception, which carry no text to
        // show.
        return QStringLiteral("Something went wrong.");
    }
}

DescribeFunction describeFunction()
{
    // describe is overloaded, so its bare name cannot initialise the std::function; the lambda
    // picks the exception_ptr form.
    return [](const std::exception_ptr &failure) { return describe(failure); };
}
