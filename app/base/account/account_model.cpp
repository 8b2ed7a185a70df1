/*
 * Reads and saves the shop letterhead and changes the user's password through the platform's REST
 * interface. Each coroutine takes a RequestScope before its first wait, keeps an exception aside
 * instead of letting it escape, and asks the scope after resuming before it touches a member or a
 * hook. Saving and password changes share m_busy, so neither starts while the other runs; loading
 * neither checks nor sets it. Failures become text through the describe function and reach the
 * page by the message hook.
 */
#include "base/account/account_model.h"

#include "base/net/api.h"
#include "base/platform/file_selection.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"
#include "base/util/format_error.h"

AccountModel::AccountModel(std::shared_ptr<Api> api, DescribeFunction describe, Session *session,
                           const QObject *owner, Hooks hooks)
    : m_api(std::move(api)), m_describe(std::move(describe)), m_session(session), m_owner(owner),
      m_hooks(std::move(hooks))
{
}

void AccountModel::setBusy(bool busy)
{
    m_busy = busy;
    if (m_hooks.changed)
        m_hooks.changed();
}

void AccountModel::message(const QString &text) const
{
    if (m_hooks.message)
        m_hooks.message(text);
}

QCoro::Task<> AccountModel::loadLetterhead()
{
    const RequestScope scope(m_api, m_session, m_owner);
    Json record;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> reading = scope.api()->get(QString::fromLatin1(BrandingPath));
        Json received = co_await std::move(reading);
        if (!received.is_object())
            throw FormatError(QStringLiteral("The platform's shop letterhead could not be read."));
        record = std::move(received);
    } catch (...) {
        failure = std::current_exception();
    }
    // One combined check is enough here because loading never set m_busy. The two posting
    // coroutines must ask in steps, since they still have a flag to clear.
    if (!scope.stillSame())
        co_return;
    if (failure) {
        message(m_describe(failure));
        co_return;
    }
    // Runs before m_loaded is set, so the hook still sees isLetterheadLoaded() as it was before
    // this reply.
    if (m_hooks.letterheadLoaded)
        m_hooks.letterheadLoaded(ShopLetterhead::textsOf(record));
    m_loaded = true;
    m_hasLogo = ShopLetterhead::hasLogo(record);
    if (m_hooks.changed)
        m_hooks.changed();
}

void AccountModel::useLogo(const PickedFile &picked)
{
    // The larger of the size the dialog stated and the bytes it read: neither may pass the limit.
    if (!ShopLetterhead::acceptsLogoSize(qMax(picked.size, qint64(picked.bytes.size())))) {
        // A refused file leaves an earlier choice in place. The limit itself passes: 2097152 bytes
        // are accepted, 2097153 are not.
        message(QString::fromLatin1(ShopLetterhead::LogoTooLargeText));
        return;
    }
    m_logo = ShopLetterhead::Logo{picked.name, picked.bytes};
    if (m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<> AccountModel::saveLetterhead(QHash<QString, QString> texts)
{
    if (m_busy)
        co_return;
    const RequestScope scope(m_api, m_session, m_owner);
    // Noted before the wait because useLogo() does not check m_busy: m_logo may be replaced while
    // the request is out, and m_hasLogo must reflect what this request carried.
    const bool uploadsLogo = m_logo && !m_logo->bytes.isEmpty();
    setBusy(true);
    message(QString());
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> posting =
            scope.api()->post(QString::fromLatin1(BrandingPath), ShopLetterhead::form(texts, m_logo));
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!scope.ownerAlive())
        co_return;
    // After a business switch the outcome is not shown, but the owner is still there, so
    // setBusy(false) below must run or the page would stay busy.
    if (scope.sameBusiness()) {
        if (failure) {
            message(m_describe(failure));
        } else {
            if (uploadsLogo)
                m_hasLogo = true;
            message(QString::fromLatin1(LetterheadSavedText));
        }
    }
    setBusy(false);
}

// The texts are taken by value so that the coroutine owns them across its waits; newPassword is
// read again after the post to renew the offline proof.
QCoro::Task<> AccountModel::changePassword(QString current, QString newPassword, QString confirmation)
{
    if (m_busy)
        co_return;
    const RequestScope scope(m_api, m_session, m_owner);
    Json body = Json::object();
    body["old_password"] = json::toStd(current);
    body["new_password1"] = json::toStd(newPassword);
    body["new_password2"] = json::toStd(confirmation);
    setBusy(true);
    message(QString());
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> posting = scope.api()->post(QString::fromLatin1(PasswordPath), std::move(body));
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Kept apart from failure: by then the platform has accepted the new password, so a proof that
    // cannot be renewed adds a line to the success text instead of reporting the change as failed.
    QString proofProblem;
    if (!failure) {
        // Old and new passwords do not linger on screen once the change is made.
        if (scope.ownerAlive() && m_hooks.passwordChanged)
            m_hooks.passwordChanged();
        // The saved sign-in's offline proof follows the new password, for the sign-in that
        // changed it only.
        if (Session *session = scope.session(); session && scope.sameSignIn()) {
            // The owner is not asked about here, since the saved sign-in has to follow the new
            // password even when the page has gone. For the same reason the handler uses the free
            // describe() and not the member m_describe.
            try {
                QCoro::Task<> renewing = session->renewPasswordProof(newPassword);
                co_await std::move(renewing);
            } catch (...) {
                proofProblem = QStringLiteral("Offline sign-in on this computer could not be updated: ")
                    + describe(std::current_exception());
            }
        }
    }
    // Renewing the proof may have suspended again, so the earlier answer about the owner no longer
    // counts.
    if (!scope.ownerAlive())
        co_return;
    // What happened to another sign-in's password is not this one's news.
    if (scope.sameSignIn()) {
        if (failure) {
            message(m_describe(failure));
        } else {
            QString text = QString::fromLatin1(PasswordChangedText);
            if (!proofProblem.isEmpty())
                text += QLatin1Char('\n') + proofProblem;
            message(text);
        }
    }
    setBusy(false);
}
