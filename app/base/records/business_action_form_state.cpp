/*
 * Holds what the user enters in an action form and sends it as one request. Typed fields live as
 * raw text beside the JSON values of the others, and collected() merges the two for the payload
 * builder. The setters do nothing while the request is locked, so the entries stay in step with
 * the body being sent or retried. A failed attempt leaves a message that errorLine() shows with
 * the retry note.
 */
#include "base/records/business_action_form_state.h"

#include "base/records/record_format.h"

#include <QTimeZone>

#include "base/net/api.h"

namespace {

const QString RetryNote =
    QStringLiteral("\nRetry keeps the original request. Close and reopen to change the details.");

// 1,096 days: how far ahead a date may be chosen.
constexpr qint64 PickableSeconds = 94'694'400;

// A null starting value gives an empty input.
QString initialText(const Json &initial)
{
    return initial.is_null() ? QString() : json::text(initial);
}

}  // namespace

BusinessActionFormState::BusinessActionFormState(QList<ActionField> fields, QString endpoint,
                                                 ActionPayloadBuilder payloadBuilder, DescribeFunction describe)
    : m_fields(std::move(fields)), m_endpoint(std::move(endpoint)), m_payloadBuilder(std::move(payloadBuilder)),
      m_describe(std::move(describe))
{
    for (const ActionField &each : m_fields) {
        // A typed field gets both a value and a text. Only the text follows the typing; the value
        // keeps its starting state.
        m_values[json::toStd(each.key)] = each.initial;
        if (each.isTyped())
            m_texts.insert(each.key, initialText(each.initial));
    }
}

const ActionField *BusinessActionFormState::field(const QString &key) const
{
    for (const ActionField &each : m_fields) {
        if (each.key == key)
            return &each;
    }
    return nullptr;
}

std::optional<QString> BusinessActionFormState::chosenOption(const QString &key) const
{
    const Json &value = json::at(m_values, json::toStd(key).c_str());
    // Only null means that nothing is chosen. The "" of a "no record" choice is returned as a
    // choice.
    if (value.is_null())
        return std::nullopt;
    return json::text(value);
}

void BusinessActionFormState::setTypedText(const QString &key, const QString &text)
{
    // Only typed fields have a text, so the key of a select or a switch is ignored here.
    if (locked() || !m_texts.contains(key))
        return;
    m_texts.insert(key, text);
}

void BusinessActionFormState::choose(const QString &key, const QString &optionId)
{
    if (locked() || !field(key))
        return;
    // The id is stored as given, without a look at the field's options.
    m_values[json::toStd(key)] = json::fromQString(optionId);
}

void BusinessActionFormState::setSwitch(const QString &key, bool on)
{
    if (locked() || !field(key))
        return;
    m_values[json::toStd(key)] = on;
}

void BusinessActionFormState::setDateTime(const QString &key, const QDateTime &localMoment)
{
    if (locked() || !field(key))
        return;
    m_values[json::toStd(key)] = json::fromQString(utcText(localMoment));
}

Json BusinessActionFormState::collected() const
{
    Json values = m_values;
    // The trimmed texts replace the starting values. A number typed as " 12.50 " goes out as the
    // text "12.50", and an untouched one without a starting value as "" instead of null.
    for (auto it = m_texts.constBegin(); it != m_texts.constEnd(); ++it)
        values[json::toStd(it.key())] = json::fromQString(it.value().trimmed());
    return values;
}

QString BusinessActionFormState::confirmLabel() const
{
    // Saving is tested first, so a retry under way reads "Saving…" even though its body is held.
    if (saving())
        return QStringLiteral("Saving…");
    if (holdsFrozen())
        return QStringLiteral("Retry same request");
    return QStringLiteral("Confirm");
}

std::optional<QString> BusinessActionFormState::errorLine() const
{
    if (!m_error)
        return std::nullopt;
    return *m_error + RetryNote;
}

QCoro::Task<bool> BusinessActionFormState::save(std::shared_ptr<Api> api)
{
    if (saving())
        co_return false;
    m_error.reset();
    // Values, builder and endpoint are copied so that the two functions given to the request do
    // not refer to this object. The error is still set on it after the wait, so the form state
    // must live until then.
    const Json values = collected();
    const ActionPayloadBuilder builder = m_payloadBuilder;
    const QString endpoint = m_endpoint;
    QCoro::Task<WriteResult> attempt = m_request->attempt(
        [builder, values] { return builder(values); },
        [api, endpoint](Json body) {
            return api->writeRecord("POST", endpoint, std::move(body), QString(), Api::Confirmation::AnyObject);
        });
    const WriteResult result = co_await std::move(attempt);
    // An ignored attempt counts as no success but sets no error.
    if (result.ignored)
        co_return false;
    if (result.failure)
        m_error = m_describe(result.failure->error);
    co_return result.succeeded();
}

std::optional<QDateTime> BusinessActionFormState::readDateTime(const Json &value)
{
    return readRecordMoment(value);
}

QString BusinessActionFormState::dateTimeText(const Json &value)
{
    const std::optional<QDateTime> moment = readDateTime(value);
    if (!moment)
        return QStringLiteral("Choose date & time");
    return moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString BusinessActionFormState::utcText(const QDateTime &moment)
{
    // The "Z" is literal text, so the conversion to UTC has to come first: 14:30 at two hours
    // ahead of UTC becomes "12:30:00.000Z".
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QDate BusinessActionFormState::firstPickableDate(const QDateTime &now)
{
    return now.toLocalTime().date();
}

QDate BusinessActionFormState::lastPickableDate(const QDateTime &now)
{
    // The seconds are added before the local day is taken: from noon on 2026-03-01 the last day is
    // 2029-03-01, as 2028 is a leap year.
    return now.addSecs(PickableSeconds).toLocalTime().date();
}
