/*
 * Carries one dialog's write from confirm to reply through a shared WriteRequest, which holds the
 * frozen body and the saving state that the button text is read from.
 */
#include "base/hospitality/accommodation_form.h"

#include "base/hospitality/desk_write.h"

AccommodationForm::AccommodationForm(std::shared_ptr<Api> api, QString title, QString path, bool put)
    : m_api(std::move(api)), m_title(std::move(title)), m_path(std::move(path)), m_put(put),
      m_request(WriteRequest::create(WritePolicy::KeepUntilClosed))
{
}

QString AccommodationForm::confirmText() const
{
    if (saving())
        return QStringLiteral("Saving…");
    return frozenBody() ? QStringLiteral("Retry same request") : QStringLiteral("Confirm");
}

// The result is true only for a confirmed write while the dialog is alive. m_error is written
// after alive() has been asked, since it goes away with the form.
QCoro::Task<bool> AccommodationForm::confirm(std::function<Json()> buildBody, std::function<bool()> alive)
{
    co_return co_await desk_write::attempt(m_request, std::move(buildBody),
                                           desk_write::confirmedSender(m_api, m_put ? "PUT" : "POST", m_path), alive,
                                           &m_error,
                                           QStringLiteral("Retry preserves the same request. Close and reopen to edit."),
                                           desk_write::NoteOn::EveryFailure);
}
