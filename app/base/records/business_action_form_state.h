#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/action_field.h"
#include "base/records/write_request.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;

// Turns the collected values of a business action form into the request body; throws (an
// AppError in the user's words) to refuse them. The form adds nothing to the body: client ids,
// revisions and fixed keys are the caller's.
using ActionPayloadBuilder = std::function<Json(const Json &values)>;

// The business action form without its widgets: the values of the fields, the typed texts, and
// the one request, which is built at the first confirm and then kept, unchanged, for every retry
// until the form closes (a refusal by the payload builder keeps nothing).
class BusinessActionFormState {
public:
    BusinessActionFormState(QList<ActionField> fields, QString endpoint, ActionPayloadBuilder payloadBuilder,
                            DescribeFunction describe = describeFunction());

    const QList<ActionField> &fields() const { return m_fields; }
    const QString &endpoint() const { return m_endpoint; }

    // The values by key, in field order: the initial values until the user changes them.
    const Json &values() const { return m_values; }
    // The text of a typed field ("text", "number"), as it stands in its input.
    QString typedText(const QString &key) const { return m_texts.value(key); }
    // A "select" field's chosen option id as text; nothing when none is chosen.
    std::optional<QString> chosenOption(const QString &key) const;

    void setTypedText(const QString &key, const QString &text);
    void choose(const QString &key, const QString &optionId);
    void setSwitch(const QString &key, bool on);
    // A picked local date and time, stored as UTC ISO-8601 text with milliseconds and "Z".
    void setDateTime(const QString &key, const QDateTime &localMoment);

    // What the payload builder is given: the values, each typed field with its trimmed text.
    Json collected() const;

    bool saving() const { return m_request->saving(); }
    bool holdsFrozen() const { return m_request->holdsFrozen(); }
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    // "Saving…", "Retry same request" or "Confirm".
    QString confirmLabel() const;
    // The failure of the last attempt with the retry note, or nothing.
    std::optional<QString> errorLine() const;

    // Builds the body unless one is held, posts it to the endpoint and answers true on success.
    // On failure the error line is set (by the form's own describe).
    QCoro::Task<bool> save(std::shared_ptr<Api> api);

    // The text of a "datetime" field's button: "Choose date & time", or the value in local time
    // as "2026-03-01 14:30:00.000".
    static QString dateTimeText(const Json &value);
    // The value of a "datetime" field read as a local moment, when it reads as one.
    static std::optional<QDateTime> readDateTime(const Json &value);
    static QString utcText(const QDateTime &moment);
    // The days a "datetime" field may take: today (local) to now + 1,096 days.
    static QDate firstPickableDate(const QDateTime &now);
    static QDate lastPickableDate(const QDateTime &now);

private:
    const ActionField *field(const QString &key) const;

    QList<ActionField> m_fields;
    QString m_endpoint;
    ActionPayloadBuilder m_payloadBuilder;
    DescribeFunction m_describe;
    Json m_values = Json::object();
    QHash<QString, QString> m_texts;
    std::shared_ptr<WriteRequest> m_request = WriteRequest::create(WritePolicy::KeepUntilClosed);
    std::optional<QString> m_error;
};
