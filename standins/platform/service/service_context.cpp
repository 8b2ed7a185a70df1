#include "service_context.h"

#include <QTimeZone>

#include "common/error_texts.h"
#include "common/list_page.h"

using namespace service_rules;

ServiceContext::ServiceContext(SqliteDatabase &db, RecordStore &records,
    CollectionService &collections, const WorkspaceStore &workspace, StandinServer &server,
    CollectionService::ScopeResolver resolver)
    : m_db(db)
    , m_records(records)
    , m_collections(collections)
    , m_workspace(workspace)
    , m_server(server)
    , m_resolve(std::move(resolver))
{
}

bool ServiceContext::isEmployee(const RequestScope &scope) const
{
    return json_value::stringAt(scope.actor, "role") == QLatin1String("employee");
}

void ServiceContext::requireManager(const RequestScope &scope) const
{
    if (isEmployee(scope))
        throw HttpError::detail(
            403, QStringLiteral("You do not have permission to perform this action."));
}

QString ServiceContext::actorName(const RequestScope &scope) const
{
    return json_value::stringAt(scope.actor, "username");
}

bool ServiceContext::branchAllows(
    const QString &business, const QString &branch, const QString &module) const
{
    const Json map = m_workspace.workspaceMap(business);
    const Json &modules
        = map.value("branch_modules", Json::object()).value(s(branch), Json::array());
    for (const Json &key : modules) {
        if (key.is_string() && json_value::text(key) == module)
            return true;
    }
    return false;
}

std::optional<Json> ServiceContext::find(
    const QString &business, const QString &kind, const QString &id) const
{
    if (id.isEmpty())
        return std::nullopt;
    return m_records.find(business, kind, id);
}

Json ServiceContext::record(const QString &business, const QString &kind, const QString &id) const
{
    std::optional<Json> found = find(business, kind, id);
    if (!found)
        throw HttpError::notFound();
    return *found;
}

QList<Json> ServiceContext::all(const QString &business, const QString &kind) const
{
    return m_records.list(business, kind, {}, 0, -1);
}

std::optional<Json> ServiceContext::referenced(const QString &business, const QString &kind,
    const Json &body, const char *field, Json &errors) const
{
    const QString id = reference(body, field);
    if (id.isEmpty()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    std::optional<Json> found = find(business, kind, id);
    if (!found)
        addError(
            errors, field, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return found;
}

Json ServiceContext::save(const QString &business, const QString &kind, Json record) const
{
    record["revision"] = record.value("revision", 0LL) + 1;
    m_records.replace(business, kind, json_value::text(record.at("id")), record);
    return record;
}

Json ServiceContext::insert(const QString &business, const QString &kind, Json record) const
{
    record["revision"] = 1;
    m_records.insert(business, kind, json_value::text(record.at("id")), record);
    return record;
}

QList<Json> ServiceContext::staffOptions(const QString &business, const QString &branch) const
{
    QList<Json> options;
    for (const Json &member : all(business, QStringLiteral("staff"))) {
        if (member.value("is_active", Json(true)) == Json(false)
            || reference(member, "branch") != branch)
            continue;
        Json option = Json::object();
        option["id"] = member.value("id", Json());
        option["name"] = member.value("name", Json(""));
        options.append(std::move(option));
    }
    return options;
}

HttpReply ServiceContext::page(QList<Json> records, const HttpRequest &request) const
{
    return list_page::reply(
        std::move(records), request, m_collections.settings(), m_server.baseUrl());
}

HttpReply ServiceContext::once(const RequestScope &scope, const HttpRequest &request,
    const Json &body, const char *keyField, const std::function<HttpReply()> &perform) const
{
    SqliteTransaction transaction(m_db);
    const QString key = keyField ? json_value::stringAt(body, keyField) : QString();
    HttpReply reply = m_collections.idempotent(scope, request, body, key, perform);
    transaction.commit();
    return reply;
}

QString ServiceContext::nextReference(
    const QString &business, const QString &kind, const QString &prefix) const
{
    const qint64 number = m_records.count(business, kind, {}) + 1;
    return QStringLiteral("%1-%2").arg(prefix).arg(number, 4, 10, QLatin1Char('0'));
}

QDate ServiceContext::localDate(const QDateTime &moment)
{
    return moment.toTimeZone(QTimeZone("Africa/Nairobi")).date();
}

QDate ServiceContext::today() const
{
    return localDate(clock().now());
}

QString ServiceContext::isoText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs);
}

namespace service_rules
{

std::string s(const QString &text)
{
    return text.toStdString();
}

QString reference(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return QString();
    return json_value::text(*found);
}

void addError(Json &errors, const char *field, const QString &text)
{
    if (!errors.contains(field))
        errors[field] = Json::array();
    errors[field].push_back(s(text));
}

HttpError refusal(const char *field, const QString &text)
{
    Json errors = Json::object();
    addError(errors, field, text);
    return HttpError::fieldErrors(errors);
}

void refuseIfAny(const Json &errors)
{
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
}

void checkRevision(const Json &body, const Json &record)
{
    const auto revision = body.find("revision");
    if (revision == body.end() || revision->is_null())
        throw refusal("revision", QString::fromLatin1(error_texts::required));
    if (!revision->is_number_integer())
        throw refusal("revision", QString::fromLatin1(error_texts::validInteger));
    if (revision->get<long long>() != record.value("revision", 0LL))
        throw HttpError::detail(409,
            QStringLiteral("This record was changed by someone else. Reload it and try again."));
}

QString optionalText(const Json &body, const char *field)
{
    const auto found = body.find(field);
    return found != body.end() && found->is_string() ? json_value::text(*found).trimmed()
                                                     : QString();
}

QString requiredText(const Json &body, const char *field, Json &errors, int maxLength)
{
    const auto found = body.find(field);
    if (found == body.end() || found->is_null()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return QString();
    }
    if (!found->is_string()) {
        addError(errors, field, QString::fromLatin1(error_texts::notString));
        return QString();
    }
    const QString text = json_value::text(*found).trimmed();
    if (text.isEmpty())
        addError(errors, field, QString::fromLatin1(error_texts::blank));
    else if (maxLength > 0 && text.size() > maxLength)
        addError(errors, field,
            QStringLiteral("Ensure this field has no more than %1 characters.").arg(maxLength));
    return text;
}

std::optional<QDateTime> readTime(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QDateTime moment = QDateTime::fromString(json_value::text(value), Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    return moment.toUTC();
}

std::optional<QDateTime> requiredTime(const Json &body, const char *field, Json &errors)
{
    const Json &value = body.value(field, Json());
    if (value.is_null()) {
        addError(errors, field, QString::fromLatin1(error_texts::required));
        return std::nullopt;
    }
    std::optional<QDateTime> moment = readTime(value);
    if (!moment)
        addError(errors, field, QStringLiteral("Datetime has wrong format. Use ISO 8601."));
    return moment;
}

QString words(const QString &key)
{
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

namespace
{

// PDF string literal: Latin-1 text with "\", "(" and ")" escaped; anything else becomes "?".
QByteArray pdfString(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code == u'\\' || code == u'(' || code == u')') {
            out += '\\';
            out += char(code);
        } else if (code >= 32 && code < 127) {
            out += char(code);
        } else {
            out += '?';
        }
    }
    return out + ")";
}

} // namespace

QByteArray pdfBytes(const QString &title, const QStringList &lines)
{
    QByteArray content = "BT /F1 16 Tf 56 780 Td 22 TL " + pdfString(title) + " Tj /F1 11 Tf 16 TL";
    for (const QString &line : lines)
        content += " T* " + pdfString(line) + " Tj";
    content += " ET";

    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
        " /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

HttpReply pdf(const QString &title, const QStringList &lines)
{
    return HttpReply(200, pdfBytes(title, lines), "application/pdf");
}

} // namespace service_rules
