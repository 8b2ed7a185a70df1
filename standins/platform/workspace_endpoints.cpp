/*
 * Serves the workspace map and lets administrators change how the workspace looks. Each handler
 * first identifies the caller from the request, and the business always comes from that caller
 * rather than from the path or body. Reads go straight to the workspace store. A save passes
 * through the idempotency service, then the field checks, then the revision comparison, and only
 * then reaches the store.
 */
#include "workspace_endpoints.h"

#include <QSet>

#include "common/error_texts.h"
#include "common/http_error.h"

#include "platform_caller.h"

namespace {

constexpr int LongestReason = 500;
constexpr int LongestOperationId = 100;

Json messages(const char *text)
{
    return Json::array({text});
}

// The checked fields of a save, ready for the store. The revision and operation id are not carried
// here; savePresentation() reads them from the body itself.
struct PresentationChange {
    QString accent;
    QStringList widgets;
    QString reason;
};

// Checks the body the way the platform's serializer does and answers every field's refusal
// at once.
PresentationChange checkedChange(const Json &body)
{
    Json errors = Json::object();
    PresentationChange change;

    // A missing or null operation id is accepted, but one that is sent must be a non-empty string.
    // The type test comes first because get_ref throws on a value that is not a string.
    const auto operation = body.find("operation_id");
    if (operation != body.end() && !operation->is_null()
        && (!operation->is_string() || operation->get_ref<const std::string &>().empty()
            || operation->get_ref<const std::string &>().size() > LongestOperationId))
        errors["operation_id"] = messages("Send a client operation id of at most 100 characters.");

    // Only the type is checked here: 3 passes, while "3" and 3.0 are refused. Whether the number
    // is current is decided later, against the store.
    const auto revision = body.find("revision");
    if (revision == body.end() || revision->is_null())
        errors["revision"] = messages(error_texts::required);
    else if (!revision->is_number_integer())
        errors["revision"] = messages(error_texts::validInteger);

    // An empty accent is allowed and stands for the industry default. Any other value must equal a
    // palette key exactly, so "#2E7D32" passes and "#2e7d32" does not.
    const auto accent = body.find("accent");
    if (accent == body.end() || accent->is_null())
        errors["accent"] = messages(error_texts::required);
    else if (!accent->is_string())
        errors["accent"] = messages(error_texts::notString);
    else if (!accent->get_ref<const std::string &>().empty() && !WorkspaceStore::palettes().contains(accent->get_ref<const std::string &>()))
        errors["accent"] = messages("Choose one of the offered palettes, or the industry default.");
    else
        change.accent = json_value::text(*accent);

    const auto widgets = body.find("widgets");
    if (widgets == body.end() || widgets->is_null()) {
        errors["widgets"] = messages(error_texts::required);
    } else if (!widgets->is_array() || widgets->empty()) {
        errors["widgets"] = messages("Choose at least one dashboard widget.");
    } else {
        QSet<QString> seen;
        // The order sent is the order kept, and a repeated key counts once at its first place:
        // sales, trends, sales becomes sales, trends. One unknown key refuses the whole list, and
        // the keys gathered so far are dropped with it by the throw below.
        for (const Json &key : *widgets) {
            if (!key.is_string() || !WorkspaceStore::availableWidgets().contains(key.get_ref<const std::string &>())) {
                errors["widgets"] = messages("Choose dashboard widgets from the ones offered.");
                break;
            }
            const QString text = json_value::text(key);
            if (!seen.contains(text))
                change.widgets.append(text);
            seen.insert(text);
        }
    }

    // Blanks at either end are removed before measuring, so they do not count towards the 500, and
    // a reason made only of blanks is refused. The trimmed text is what gets stored.
    const auto reason = body.find("reason");
    if (reason == body.end() || reason->is_null())
        errors["reason"] = messages(error_texts::required);
    else if (!reason->is_string())
        errors["reason"] = messages(error_texts::notString);
    else if (json_value::text(*reason).trimmed().isEmpty())
        errors["reason"] = messages(error_texts::blank);
    else if (json_value::text(*reason).trimmed().size() > LongestReason)
        errors["reason"] = messages("Ensure this field has no more than 500 characters.");
    else
        change.reason = json_value::text(*reason).trimmed();

    // Thrown only after every field has been looked at. Past this point the change is complete and
    // the body's revision is known to be an integer.
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    return change;
}

}  // namespace

WorkspaceEndpoints::WorkspaceEndpoints(StandinServer &server, AccountStore &accounts, TokenStore &tokens,
                                       WorkspaceStore &workspace, CollectionService &collections)
    : m_server(server), m_accounts(accounts), m_tokens(tokens), m_workspace(workspace),
      m_collections(collections)
{
}

void WorkspaceEndpoints::install()
{
    // The two presentation routes share a path and differ by method. The handlers capture this
    // object, so it must live as long as the router can call them.
    HttpRouter &router = m_server.router();
    router.add({"GET"}, QStringLiteral("/api/industry/workspace/"),
               [this](const HttpRequest &request) { return workspaceMap(request); });
    router.add({"GET"}, QStringLiteral("/api/presentation/"),
               [this](const HttpRequest &request) { return presentation(request); });
    router.add({"PUT"}, QStringLiteral("/api/presentation/"),
               [this](const HttpRequest &request) { return savePresentation(request); });
}

HttpReply WorkspaceEndpoints::workspaceMap(const HttpRequest &request)
{
    const PlatformCaller caller = PlatformCaller::member(request, m_accounts, m_tokens);
    return HttpReply::json(200, m_workspace.workspaceMap(caller.business));
}

HttpReply WorkspaceEndpoints::presentation(const HttpRequest &request)
{
    const PlatformCaller caller = PlatformCaller::member(request, m_accounts, m_tokens);
    return HttpReply::json(200, m_workspace.presentation(caller.business));
}

HttpReply WorkspaceEndpoints::savePresentation(const HttpRequest &request)
{
    // The caller's role is checked before the body is read, so a member who is not an
    // administrator is refused whatever the body holds.
    const PlatformCaller caller = PlatformCaller::administrator(
        request, m_accounts, m_tokens,
        QStringLiteral("Only administrators can change the workspace appearance."));
    const Json body = request.jsonObjectBody();
    const QString operation = json_value::stringAt(body, "operation_id");
    // The checks run inside the callback so that a resend can get the first answer. If a save
    // moved revision 4 to 5, its resend still says 4 and would meet the 409 if the comparison
    // stood outside.
    return m_collections.idempotent(caller.scope(), request, body, operation, [&] {
        // This must come before the comparison below, which reads the revision without testing
        // that it is present or an integer.
        const PresentationChange change = checkedChange(body);
        if (body.at("revision").get<qint64>() != m_workspace.presentationRevision(caller.business))
            throw HttpError::detail(409, QStringLiteral("The workspace appearance was changed meanwhile. "
                                                        "Reload the saved settings and try again."));
        return HttpReply::json(200, m_workspace.savePresentation(caller.business, change.accent, change.widgets,
                                                                 change.reason, caller.user.id,
                                                                 m_server.clock().nowText()));
    });
}
