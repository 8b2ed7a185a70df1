/*
 * Finds the items sold on a receipt and registers coverage for one of them. findSoldItems fills
 * m_options, the setters collect the typed values, and body() checks them and builds the request
 * that save() sends through m_write. Search and save report through the one error held by m_write,
 * and save() refuses to start during a search.
 */
#include "base/desk_kit/confirmed_sender.h"
#include "base/service/warranty_registration_form.h"

#include <QRegularExpression>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "base/util/form_query.h"

// Shared ownership is required: findSoldItems and save call shared_from_this(), which throws for
// an object no shared_ptr owns.
std::shared_ptr<WarrantyRegistrationForm>
WarrantyRegistrationForm::open(std::shared_ptr<Api> api, std::function<void()> changed, Session *session)
{
    return std::shared_ptr<WarrantyRegistrationForm>(
        new WarrantyRegistrationForm(std::move(api), std::move(changed), session));
}

WarrantyRegistrationForm::WarrantyRegistrationForm(std::shared_ptr<Api> api, std::function<void()> changed,
                                                   Session *session)
    : m_scope(std::move(api), session), m_changed(std::move(changed)),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed,
                                {QStringLiteral("Register coverage"), QStringLiteral("Retry same request"),
                                 QStringLiteral("Saving…"), QString::fromUtf8(RetryLine), false}))
{ }

void WarrantyRegistrationForm::changed() const
{
    // Silent once the scope has ended, so a late reply does not call into a closed dialog.
    if (m_changed && m_scope.current())
        m_changed();
}

QString WarrantyRegistrationForm::optionLabel(const Json &option)
{
    return json::textAt(option, "description") + QStringLiteral(" · ") + json::textAt(option, "quantity")
           + QStringLiteral(" · ") + json::textAt(option, "branch_name");
}

QCoro::Task<> WarrantyRegistrationForm::findSoldItems()
{
    // Also refuses once a request is frozen, because a search would reset the sale line under it.
    if (locked())
        co_return;
    // Keeps the form alive while the coroutine is suspended, even if the dialog lets go of it.
    const std::shared_ptr<WarrantyRegistrationForm> self = shared_from_this();
    m_searching = true;
    changed();
    try {
        QCoro::Task<Json> listing =
            m_scope.api()->list(QStringLiteral("/api/industry/warranties/sale-options/?")
                                + form_query::join({{QStringLiteral("receipt"), m_receipt.trimmed()}}));
        Json options = co_await std::move(listing);
        if (!m_scope.current())
            co_return;
        // A line picked from the earlier results may not be in the new ones, so the choice is
        // dropped with them. If the request fails, both stay.
        m_options = std::move(options);
        m_saleLine.reset();
        m_write->setError(m_options.empty() ? std::optional<QString>(QString::fromUtf8(NoGoodsText))
                                            : std::nullopt);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        m_write->setError(describe(std::current_exception()));
    }
    m_searching = false;
    changed();
}

Json WarrantyRegistrationForm::body() const
{
    // Nine digits at most, so toInt cannot overflow. "+30" gives 30, "1.5" does not match, and
    // "-5" matches but fails the range check of 1 to 3650.
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d{1,9}$"));
    const QString typed = m_days.trimmed();
    const bool whole = integer.match(typed).hasMatch();
    const int days = whole ? typed.toInt() : 0;
    if (!m_saleLine || m_serial.trimmed().isEmpty() || m_terms.trimmed().isEmpty() || !whole || days < 1
        || days > 3650)
        throw AppError(QString::fromUtf8(CheckText));
    Json body = Json::object();
    body["id"] = json::toStd(m_write->clientId());
    // The platform reads these two as whole numbers, not text.
    body["sale_line"] = *m_saleLine;
    body["serial"] = json::toStd(m_serial.trimmed());
    body["coverage_days"] = days;
    body["terms"] = json::toStd(m_terms.trimmed());
    return body;
}

QCoro::Task<bool> WarrantyRegistrationForm::save()
{
    if (saving())
        co_return false;
    const std::shared_ptr<WarrantyRegistrationForm> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    QCoro::Task<bool> sending = m_write->submit(
        [this] { return body(); },
        confirmedSender(api, "POST", QStringLiteral("/api/industry/warranties/registrations/")));
    // Called before the wait so the dialog can redraw for the start of the save, and again after
    // it for the outcome.
    changed();
    const bool done = co_await std::move(sending);
    changed();
    co_return done;
}
