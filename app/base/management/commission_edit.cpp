/*
 * Holds the state behind one commission dialog, which either sets a rate or records a payout.
 * Whether the inputs carry a row decides the mode, and each mode-dependent step below asks
 * payout() or the row itself. The constructor fills the input fields, load() fetches the choices
 * and may adjust the service or the branch, and save() hands body() to the DeskWrite as the
 * builder of what is sent. Requests can outlast the context they began in, so after a wait members
 * are touched only once the RequestScope confirms it is still the same.
 */
#include "base/management/commission_edit.h"

#include "base/management/staff_commissions.h"
#include "base/management/write_texts.h"
#include "base/net/api.h"
#include "base/session/business_list.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"

namespace {

// An empty text becomes no value, so body() can refuse an unmade choice by testing the optional
// alone.
std::optional<QString> textOrNone(const Json &record, const char *key)
{
    const QString text = json::textAt(record, key);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

CommissionEdit::CommissionEdit(Inputs inputs, QObject *parent)
    : QObject(parent), m_inputs(std::move(inputs)),
      m_write(DeskWrite::create(WritePolicy::NeverFreeze, managementSaveTexts()))
{
    // Without a rule an empty object stands in, so the reads below need no separate case for a new
    // rate.
    const Json rule = m_inputs.rule.value_or(Json::object());
    if (m_inputs.row)
        staff = textOrNone(*m_inputs.row, "staff");
    else
        staff = textOrNone(rule, "staff");
    service = textOrNone(rule, "service");
    kind = json::textAt(rule, "kind").isEmpty() ? QStringLiteral("percent") : json::textAt(rule, "kind");
    // A payout starts from the whole unpaid amount and a rate change from the rule's present rate;
    // both remain editable text.
    amount = m_inputs.row ? json::textAt(*m_inputs.row, "unpaid") : json::textAt(rule, "rate");
}

QString CommissionEdit::title() const
{
    return payout() ? QStringLiteral("Record commission payout") : QStringLiteral("Set future commission rate");
}

QString CommissionEdit::amountLabel() const
{
    if (payout())
        return QStringLiteral("Amount already paid");
    return kind == QLatin1String("percent") ? QStringLiteral("Percentage (0–100)") : QStringLiteral("Amount per service unit");
}

QCoro::Task<> CommissionEdit::load()
{
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    try {
        Json services = Json::array();
        Json branches = Json::array();
        Json shifts = Json::array();
        if (payout()) {
            QCoro::Task<Json> readingBranches = scope.api()->list(QStringLiteral("/api/branches/"));
            branches = co_await std::move(readingBranches);
            QCoro::Task<Json> readingShifts = scope.api()->list(QStringLiteral("/api/shifts/"));
            shifts = co_await std::move(readingShifts);
        } else {
            // The services sifted from the business's products on a worker, never the whole
            // list as Json here.
            QCoro::Task<Json> sifting = businessChoices(scope, QStringLiteral("products"), record_choice::activeService);
            services = co_await std::move(sifting);
        }
        // Checked before any member is written, because the waits above may have ended under
        // another session or after the dialog closed.
        if (!scope.stillSame())
            co_return;
        m_services = std::move(services);
        // A rule may name a service that is not among the active ones. Clearing it makes body()
        // ask for a choice instead of sending a service the list does not offer.
        if (!payout() && service) {
            const bool offered = std::any_of(m_services.begin(), m_services.end(),
                                             [&](const Json &item) { return json::textAt(item, "id") == *service; });
            if (!offered)
                service.reset();
        }
        m_branches = branches.is_array() ? branches : Json::array();
        // A single branch is chosen by itself. With none or several the choice stays open, and
        // body() refuses until one is made.
        payoutBranch = m_branches.size() == 1 ? textOrNone(m_branches[0], "id") : std::nullopt;
        m_openShifts = Json::array();
        for (const Json &shift : shifts) {
            // Keeps the signed-in user's own shifts that have not been closed; body() looks here
            // for the shift of a cash payout.
            if (json::textAt(shift, "user") == m_inputs.userId && json::at(shift, "closed_at").is_null())
                m_openShifts.push_back(shift);
        }
    } catch (...) {
        if (!scope.stillSame())
            co_return;
        m_write->setError(m_inputs.describe ? m_inputs.describe(std::current_exception()) : describe(std::current_exception()));
    }
    // Reached after a failure as well, so the dialog leaves its loading state and can show the
    // error.
    m_loading = false;
    Q_EMIT changed();
}

// Builds the body afresh from the current fields and refuses by throwing, before any request
// exists. Amounts go out as trimmed text; their range is not checked here.
Json CommissionEdit::body() const
{
    Json body = Json::object();
    if (!payout()) {
        if (!staff || !service)
            throw AppError(QString::fromLatin1(ChooseStaffAndService));
        body["staff"] = json::toStd(*staff);
        body["service"] = json::toStd(*service);
        body["kind"] = json::toStd(kind);
        body["rate"] = json::toStd(amount.trimmed());
        body["active"] = true;
        return body;
    }
    if (!payoutBranch)
        throw AppError(QString::fromLatin1(ChooseBranch));
    std::optional<Json> shift;
    // The first open shift in the chosen branch is taken; later matches are ignored.
    for (const Json &open : m_openShifts) {
        if (json::textAt(open, "branch") == *payoutBranch) {
            shift = open;
            break;
        }
    }
    // Only cash needs a shift. Other methods pass without one and send no "shift" key, which is
    // also why the dereference further down is covered by this check.
    if (method == QLatin1String("cash") && !shift)
        throw AppError(QString::fromLatin1(OpenShiftFirst));
    body["id"] = json::toStd(m_write->clientId());
    body["staff"] = json::toStd(staff.value_or(QString()));
    body["branch"] = json::toStd(*payoutBranch);
    body["amount"] = json::toStd(amount.trimmed());
    body["method"] = json::toStd(method);
    body["reference"] = json::toStd(reference.trimmed());
    if (method == QLatin1String("cash"))
        body["shift"] = json::at(*shift, "id");
    return body;
}

QCoro::Task<bool> CommissionEdit::save()
{
    if (m_write->saving())
        co_return false;
    const RequestScope scope(m_inputs.api, m_inputs.session, this);
    const std::shared_ptr<Api> api = scope.api();
    // Read now and captured by value, so the sender does not have to ask the dialog for its mode
    // later.
    const bool payoutMode = payout();
    // The sender may outlive the dialog (its page closed meanwhile): it only touches what it holds.
    const std::shared_ptr<bool> sentFlag = m_sent;
    QCoro::Task<bool> saving = m_write->submit([this] { return body(); },
                                               [sentFlag, api, payoutMode](Json sent) -> QCoro::Task<Json> {
                                                   *sentFlag = true;
                                                   if (!payoutMode) {
                                                       const QString path = QString::fromLatin1(StaffCommissions::RulesPath);
                                                       QCoro::Task<Json> putting = api->put(path, sent);
                                                       co_return co_await std::move(putting);
                                                   }
                                                   const QString path = QString::fromLatin1(StaffCommissions::PayoutsPath);
                                                   // Counts only when the reply names the payout sent.
                                                   QCoro::Task<Json> posting = api->writeRecord("POST", path, std::move(sent));
                                                   co_return co_await std::move(posting);
                                               });
    // A QCoro task starts running when it is called, so listeners are told here that the write is
    // under way, before its result is awaited.
    Q_EMIT changed();
    const bool done = co_await std::move(saving);
    // The result is returned either way, but the signal is sent only while the dialog's context
    // still holds.
    if (scope.stillSame())
        Q_EMIT changed();
    co_return done;
}
