/*
 * Turns dialog inputs into request bodies and sends them, once for the definition of a
 * specification field and once for the values one item holds in such fields. Both classes hand
 * buildBody() to a WriteRequest as a callback, because every call makes fresh identifiers and a
 * retry has to repeat the earlier ones. In CatalogueDetails, load() fills texts and choices from
 * the reply, the dialog edits them, and save() reads them back through buildBody(). A load has to
 * succeed before a save, since the loaded details supply the revision and the list of fields.
 */
#include "base/catalogue/catalogue_fields.h"

#include <QPointer>
#include <QUuid>

#include "base/net/api.h"
#include "base/net/http_address.h"

namespace {

std::string newIdentifier()
{
    return json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

}  // namespace

const QList<CatalogueFieldForm::Kind> &CatalogueFieldForm::kinds()
{
    static const QList<Kind> offered = {
        {"text", "Text"}, {"number", "Number"}, {"date", "Date"}, {"choice", "Choice list"}, {"boolean", "Yes / no"},
    };
    return offered;
}

// Trimming also removes the "\r" of a Windows line end. Order and duplicates are kept, so
// "Red\nRed" gives two entries.
QStringList CatalogueFieldForm::splitChoices(const QString &text)
{
    QStringList choices;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            choices.append(trimmed);
    }
    return choices;
}

// Without a field the inputs keep their defaults, and the empty kind is read as "text" by
// buildBody().
CatalogueFieldForm::CatalogueFieldForm(std::optional<Json> field) : m_field(std::move(field))
{
    if (!m_field)
        return;
    label = json::textAt(*m_field, "label");
    kind = json::textAt(*m_field, "kind");
    // Only a literal false makes the field inactive here. CatalogueDetails::isActive() is stricter
    // and asks for a literal true, so a record without the flag opens as active in this form but
    // is left out of an item's saved values.
    active = json::at(*m_field, "active") != Json(false);
    QStringList listed;
    for (const Json &choice : json::at(*m_field, "choices"))
        listed.append(json::text(choice));
    choicesText = listed.join(u'\n');
    if (kind.isEmpty())
        kind = QStringLiteral("text");
}

Json CatalogueFieldForm::buildBody() const
{
    const QString chosenKind = kind.isEmpty() ? QStringLiteral("text") : kind;
    Json body = Json::object();
    // An edit repeats the listed id, while an added field gets its id from the client. That id is
    // what lets a resent POST be recognised as the same field.
    body["id"] = m_field ? json::at(*m_field, "id") : Json(newIdentifier());
    body["label"] = json::toStd(label.trimmed());
    body["kind"] = json::toStd(chosenKind);
    body["active"] = active;
    Json choices = Json::array();
    // Choices left in the input after switching to another kind are not sent: with kind "number"
    // and the text "Red\nBlue" the body carries an empty array.
    if (chosenKind == QLatin1String("choice")) {
        for (const QString &choice : splitChoices(choicesText))
            choices.push_back(json::toStd(choice));
    }
    body["choices"] = std::move(choices);
    // Only an edit carries the revision it was based on and an operation id; a new field has no
    // revision yet.
    if (m_field) {
        body["revision"] = json::at(*m_field, "revision");
        body["operation_id"] = newIdentifier();
    }
    return body;
}

QCoro::Task<WriteResult> CatalogueFieldForm::save(std::shared_ptr<Api> api)
{
    const QByteArray method = m_field ? QByteArrayLiteral("PUT") : QByteArrayLiteral("POST");
    // An edit goes to the collection's own address: the body names the field.
    QCoro::Task<WriteResult> attempting = m_request->attempt([this] { return buildBody(); },
                                                             [api, method](Json body) -> QCoro::Task<Json> {
                                                                 return api->writeRecord(method, QString::fromLatin1(Path),
                                                                                         std::move(body));
                                                             });
    co_return co_await std::move(attempting);
}

CatalogueDetails::CatalogueDetails(std::shared_ptr<Api> api, Json item, DescribeFunction describe, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_item(std::move(item)), m_describe(std::move(describe))
{
}

QString CatalogueDetails::path() const
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("items"), json::textAt(m_item, "id"),
                          QStringLiteral("details")});
}

// A missing, null or non-boolean flag counts as inactive.
bool CatalogueDetails::isActive(const Json &field)
{
    return json::at(field, "active") == Json(true);
}

bool CatalogueDetails::choosesFromList(const Json &field)
{
    const QString kind = json::textAt(field, "kind");
    return kind == QLatin1String("boolean") || kind == QLatin1String("choice");
}

Json CatalogueDetails::storedValue(const QString &fieldId) const
{
    if (!m_details)
        return Json();
    return json::at(json::at(*m_details, "values"), fieldId.toUtf8().constData());
}

// Typed input is replaced only after the reply has arrived, so a failed request leaves texts and
// choices as the user had them.
QCoro::Task<> CatalogueDetails::load()
{
    if (m_busy)
        co_return;
    // The dialog may delete this object while the request is under way. Each path that resumes
    // after the await checks self before it touches a member.
    const QPointer<CatalogueDetails> self(this);
    m_busy = true;
    Q_EMIT changed();
    try {
        QCoro::Task<Json> reading = m_api->get(path());
        Json details = co_await std::move(reading);
        if (!self)
            co_return;
        texts.clear();
        choices.clear();
        m_fields = Json::array();
        // Entries that are not objects are dropped here, so later loops can look up keys in each
        // field.
        for (const Json &field : json::at(details, "fields")) {
            if (field.is_object())
                m_fields.push_back(field);
        }
        const Json &values = json::at(details, "values");
        for (const Json &field : m_fields) {
            const QString id = json::textAt(field, "id");
            const Json &stored = json::at(values, id.toUtf8().constData());
            const QString kind = json::textAt(field, "kind");
            // A boolean becomes one of three texts: null gives "", true gives "yes" and any other
            // value gives "no". buildBody() turns them back into null, true and false.
            if (kind == QLatin1String("boolean"))
                choices.insert(id, stored.is_null() ? QString() : stored == Json(true) ? QStringLiteral("yes") : QStringLiteral("no"));
            else if (kind == QLatin1String("choice"))
                choices.insert(id, stored.is_null() ? QString() : json::text(stored));
            else
                texts.insert(id, stored.is_null() ? QString() : json::text(stored));
        }
        // Moved only now, because the loop above still reads the stored values out of details.
        m_details = std::move(details);
        // A kept body carries the revision of an earlier load. Releasing it makes the next save
        // build a new one from the revision just read.
        m_request->release();
        m_error.clear();
        // Cleared before the signal, so that handlers of valuesLoaded() find the object idle.
        m_busy = false;
        Q_EMIT valuesLoaded();
    } catch (...) {
        if (!self)
            co_return;
        m_error = m_describe(std::current_exception());
    }
    m_busy = false;
    Q_EMIT changed();
}

// Inactive fields are left out altogether. An unset boolean is sent as null, whereas an empty text
// or unset choice is sent as "". Numbers and dates travel as trimmed text, so " 12 " becomes "12".
Json CatalogueDetails::buildBody() const
{
    Json values = Json::object();
    for (const Json &field : m_fields) {
        if (!isActive(field))
            continue;
        const QString id = json::textAt(field, "id");
        const std::string key = json::toStd(id);
        if (json::textAt(field, "kind") == QLatin1String("boolean")) {
            const QString chosen = choices.value(id);
            values[key] = chosen.isEmpty() ? Json() : Json(chosen == QLatin1String("yes"));
            continue;
        }
        // load() files an id under texts or choices according to its kind, so the map that holds
        // the id tells which input to read.
        const QString text = texts.contains(id) ? texts.value(id) : choices.value(id);
        values[key] = json::toStd(text.trimmed());
    }
    Json body = Json::object();
    body["operation_id"] = newIdentifier();
    body["revision"] = m_details ? json::at(*m_details, "revision") : Json();
    body["values"] = std::move(values);
    return body;
}

// Returns false at once while busy or before a first load. Success leaves m_details and its
// revision as loaded; only load() replaces them.
QCoro::Task<bool> CatalogueDetails::save()
{
    if (m_busy || !m_details)
        co_return false;
    const QPointer<CatalogueDetails> self(this);
    // This local pointer keeps the request alive through the await even if the object that owns
    // m_request is deleted.
    const std::shared_ptr<WriteRequest> request = m_request;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    // Copied out so that the sending callback does not depend on this object.
    const std::shared_ptr<Api> api = m_api;
    const QString address = path();
    QCoro::Task<WriteResult> attempting = request->attempt([this] { return buildBody(); },
                                                           [api, address](Json body) -> QCoro::Task<Json> {
                                                               return api->writeRecord("PUT", address, std::move(body));
                                                           });
    const WriteResult result = co_await std::move(attempting);
    // The write may have gone through although the dialog is gone, so the caller still gets the
    // true outcome.
    if (!self)
        co_return result.succeeded();
    m_busy = false;
    if (result.failure)
        m_error = m_describe(result.failure->error);
    Q_EMIT changed();
    co_return result.succeeded();
}
