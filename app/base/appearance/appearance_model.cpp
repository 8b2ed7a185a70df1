/*
 * Loads and saves the workspace appearance and feeds the replies into the form. Both coroutines
 * return at once while m_busy is set, and after their wait they ask the scope whether the owner is
 * alive and whether the business is the same before changing the form. A failed save leaves the
 * form's request frozen, so the next save() repeats it, while a successful load discards it.
 */
#include "base/appearance/appearance_model.h"

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/session/workspace_appearance.h"
#include "base/util/format_error.h"

AppearanceModel::AppearanceModel(std::shared_ptr<Api> api, DescribeFunction describe, Session *session,
                                 const QObject *owner, Hooks hooks)
    : m_api(std::move(api)), m_describe(std::move(describe)), m_session(session), m_owner(owner),
      m_hooks(std::move(hooks))
{
}

void AppearanceModel::setBusy(bool busy)
{
    m_busy = busy;
    if (m_hooks.changed)
        m_hooks.changed();
}

void AppearanceModel::setError(const QString &text)
{
    m_error = text;
    if (m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<> AppearanceModel::load()
{
    if (m_busy)
        co_return;
    const RequestScope scope(m_api, m_session, m_owner);
    setBusy(true);
    Json reply;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> reading = scope.api()->get(QString::fromLatin1(Path));
        Json received = co_await std::move(reading);
        reply = std::move(received);
        if (!reply.is_object())
            throw FormatError(QStringLiteral("The platform's workspace appearance could not be read."));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!scope.ownerAlive())
        co_return;
    if (scope.sameBusiness()) {
        // Rethrowing brings a failed request and a reply that useLoaded() rejects to the same
        // handler. In both cases the form keeps what it had.
        try {
            if (failure)
                std::rethrow_exception(failure);
            m_form.useLoaded(reply);
            if (m_hooks.choicesChanged)
                m_hooks.choicesChanged();
            setError(QString());
        } catch (...) {
            setError(m_describe(std::current_exception()));
        }
    }
    setBusy(false);
}

QCoro::Task<> AppearanceModel::save(QString reason)
{
    if (!m_form.hasLoaded() || m_busy)
        co_return;
    if (!m_form.freeze(reason)) {
        setError(QString::fromLatin1(AppearanceForm::IncompleteText));
        co_return;
    }
    // A copy in the coroutine's own frame, so the request does not depend on the form while it is
    // out.
    const Json body = *m_form.frozenRequest();
    const RequestScope scope(m_api, m_session, m_owner);
    setBusy(true);
    Json reply;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> writing = scope.api()->put(QString::fromLatin1(Path), body);
        Json received = co_await std::move(writing);
        reply = std::move(received);
        // An unreadable answer counts as a failure although the change may have been applied. The
        // request stays frozen, and the retry goes out under the same operation id.
        if (!reply.is_object())
            throw FormatError(QStringLiteral("The platform's answer to the saved appearance could not be read."));
    } catch (...) {
        failure = std::current_exception();
    }
    // The accent belongs to the business, not to this page: it applies even when the page was
    // left meanwhile, but never to a business the user has moved on from.
    if (!failure && scope.sameBusiness())
        workspaceAppearance().usePresentation(reply);
    // The step above used only locals and the application-wide appearance. From here on members
    // are touched, so the owner must be alive.
    if (!scope.ownerAlive())
        co_return;
    if (scope.sameBusiness()) {
        if (failure) {
            setError(m_describe(failure));
        } else {
            // Comes before the hooks so that they see the new revision and a released request.
            m_form.useSaved(reply);
            if (m_hooks.choicesChanged)
                m_hooks.choicesChanged();
            setError(QString());
            // m_busy is still set here, so a load() or save() started from this hook would return
            // without doing anything.
            if (m_hooks.saved)
                m_hooks.saved();
        }
    }
    setBusy(false);
}
