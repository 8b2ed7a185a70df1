/*
 * Reads descriptions of faults from JSON, picks the fault that applies to a request and writes
 * faults back as JSON. One table of kinds and names serves both directions, so a name accepted on
 * input is the name shown on output. parse() only checks and returns a fault; it does not put it
 * in the plan. take() and the plan's toJson() work on the shared list m_faults, whose order
 * decides which of several matching faults is used and whose counts go down as faults are taken.
 */
#include "common/fault_plan.h"

#include "common/http_error.h"

namespace {

struct KindName {
    Fault::Kind kind;
    const char *name;
};

constexpr KindName kindNames[] = {
    {Fault::Kind::Delay, "delay"},
    {Fault::Kind::Drop, "drop"},
    {Fault::Kind::Html500, "html500"},
    {Fault::Kind::Html502, "html502"},
    {Fault::Kind::Text400, "text400"},
    {Fault::Kind::CommitThenDrop, "commit_then_drop"},
    {Fault::Kind::Status, "status"},
    {Fault::Kind::CommitThenHtml, "commit_then_html"},
    {Fault::Kind::Portal, "portal"},
};

// Assigns rather than appends, so a field holds one message and a later call for the same field
// replaces the earlier one.
void addError(Json &errors, const char *field, const std::string &message)
{
    errors[field] = Json::array({message});
}

// Absent and null both give 0 without an error, so callers must decide what 0 means. A number such
// as 5.0 is refused because JSON holds it as a float. The upper bound also keeps the final
// conversion to int in range.
int integerAt(const Json &description, const char *key, Json &errors)
{
    const auto found = description.find(key);
    if (found == description.end() || found->is_null())
        return 0;
    if (!found->is_number_integer() || found->get<long long>() < 0 || found->get<long long>() > 3600000) {
        addError(errors, key, "A valid non-negative integer is required.");
        return 0;
    }
    return found->get<int>();
}

}  // namespace

QString Fault::kindName(Kind kind)
{
    for (const KindName &entry : kindNames) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

Json Fault::toJson() const
{
    Json out = Json::object();
    out["path"] = path.toStdString();
    out["match"] = prefix ? "prefix" : "exact";
    out["method"] = method.isEmpty() ? Json() : Json(method.toStdString());
    out["fault"] = kindName(kind).toStdString();
    if (kind == Kind::Delay)
        out["ms"] = ms;
    // The count written below is what is left, not what was first asked for.
    if (kind == Kind::CommitThenHtml)
        out["status"] = status;
    if (kind == Kind::Status) {
        out["status"] = status;
        out["body"] = body.value_or(Json());
    }
    out["count"] = remaining;
    return out;
}

Fault FaultPlan::parse(const Json &description)
{
    Json errors = Json::object();
    Fault fault;
    if (!description.is_object())
        throw HttpError::detail(400, QStringLiteral("A fault is described by a JSON object."));

    fault.path = json_value::stringAt(description, "path");
    if (!fault.path.startsWith(QLatin1Char('/')))
        addError(errors, "path", "A path starting with \"/\" is required.");

    const QString match = json_value::stringAt(description, "match");
    if (match == QLatin1String("prefix"))
        fault.prefix = true;
    else if (!match.isEmpty() && match != QLatin1String("exact"))
        addError(errors, "match", "Use \"exact\" or \"prefix\".");

    fault.method = json_value::stringAt(description, "method").toUpper().toLatin1();

    const QString kind = json_value::stringAt(description, "fault");
    bool known = false;
    for (const KindName &entry : kindNames) {
        if (kind == QLatin1String(entry.name)) {
            fault.kind = entry.kind;
            known = true;
        }
    }
    // Later checks that depend on the kind also test this flag, since an unknown name leaves
    // fault.kind at its default.
    if (!known)
        addError(errors, "fault",
                 "Use one of delay, drop, html500, html502, text400, commit_then_drop, status, "
                 "commit_then_html, portal.");

    fault.ms = integerAt(description, "ms", errors);
    fault.status = integerAt(description, "status", errors);
    fault.remaining = integerAt(description, "count", errors);
    if (known && fault.kind == Fault::Kind::Delay && fault.ms <= 0 && !errors.contains("ms"))
        addError(errors, "ms", "A delay needs a positive number of milliseconds.");
    const bool needsStatus = fault.kind == Fault::Kind::Status || fault.kind == Fault::Kind::CommitThenHtml;
    // A missing status arrives here as 0 and is refused; one that integerAt() already refused
    // keeps its first message.
    if (known && needsStatus && (fault.status < 100 || fault.status > 599)
        && !errors.contains("status"))
        addError(errors, "status", "A status between 100 and 599 is required.");
    if (description.contains("body"))
        fault.body = description.at("body");

    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    return fault;
}

std::optional<Fault> FaultPlan::take(const QByteArray &method, const QString &path)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault &fault = m_faults[i];
        if (!fault.method.isEmpty() && fault.method != method)
            continue;
        if (fault.prefix ? !path.startsWith(fault.path) : path != fault.path)
            continue;
        // The copy is made before the count changes and outlives removeAt(), which would leave the
        // reference dangling.
        Fault taken = fault;
        // With a count of 2, the first take leaves 1 and the second reaches 0 and removes the
        // entry. A count of 0 from the start skips the decrement, so that fault stays in the list.
        if (fault.remaining > 0 && --fault.remaining == 0)
            m_faults.removeAt(i);
        return taken;
    }
    return std::nullopt;
}

Json FaultPlan::toJson() const
{
    Json out = Json::array();
    for (const Fault &fault : m_faults)
        out.push_back(fault.toJson());
    return out;
}
