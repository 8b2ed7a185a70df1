/*
 * Reads a customer's credit statement, sends repayments against it and formats both for display.
 * load() and repay() are coroutines that keep the object alive and write nothing once stillOpen()
 * is false after a wait. repay() gives WriteRequest one function that builds the body and one that
 * sends it. A success clears the typed fields and runs load() again, while a failure leaves them
 * in place with an error text. The remaining functions only turn state or JSON into text.
 */
#include "base/checkout/customer_credit.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

#include "base/desk_kit/confirmed_sender.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"

std::shared_ptr<CustomerCredit> CustomerCredit::create(std::shared_ptr<Api> api, Json customer, bool manage, Hooks hooks)
{
    return std::shared_ptr<CustomerCredit>(new CustomerCredit(std::move(api), std::move(customer), manage, std::move(hooks)));
}

// api is moved into m_scope and is empty afterwards, so requests must take it from m_scope.api().
CustomerCredit::CustomerCredit(std::shared_ptr<Api> api, Json customer, bool manage, Hooks hooks)
    : m_scope(std::move(api), nullptr), m_customer(std::move(customer)), m_manage(manage), m_hooks(std::move(hooks)),
      m_request(WriteRequest::create(WritePolicy::ReleaseOnDefiniteAnswer))
{
}

void CustomerCredit::changed() const
{
    if (m_open && m_hooks.changed)
        m_hooks.changed();
}

QString CustomerCredit::path(const QString &leaf) const
{
    return http::apiPath({QStringLiteral("customers"), json::textAt(m_customer, "id"), leaf});
}

QString CustomerCredit::mainButtonText() const
{
    // Tested before holdsFrozen(), so a retry that is under way reads as recording and not as
    // another offer to retry.
    if (saving())
        return QStringLiteral("Recording…");
    return holdsFrozen() ? QStringLiteral("Retry repayment") : QStringLiteral("Record repayment");
}

bool CustomerCredit::isValidAmount(const QString &trimmed)
{
    // Expects trimmed text. "12", "12.5" and "12.50" match; "12.", ".5" and "1,200" do not.
    static const QRegularExpression amount(QStringLiteral("^\\d+(\\.\\d{1,2})?$"));
    return amount.match(trimmed).hasMatch();
}

QCoro::Task<> CustomerCredit::load()
{
    const std::shared_ptr<CustomerCredit> self = shared_from_this();
    m_loading = true;
    // Only the error is cleared; m_statement is replaced at the end, so the old figures stay
    // readable while loading.
    m_error.clear();
    changed();
    try {
        QCoro::Task<Json> reading = m_scope.api()->get(path(QStringLiteral("statement")));
        Json statement = co_await std::move(reading);
        if (!stillOpen())
            co_return;
        m_statement = std::move(statement);
    } catch (...) {
        // The same test as after a success: a failure that arrives after closing must not write an
        // error or trigger a redraw.
        if (!stillOpen())
            co_return;
        m_error = describe(std::current_exception());
    }
    // Reached after success and failure alike, so the controls that wait for loading come back
    // either way.
    m_loading = false;
    changed();
}

QCoro::Task<> CustomerCredit::repay()
{
    const std::shared_ptr<CustomerCredit> self = shared_from_this();
    // A second press during sending is dropped here, before any error text or field is touched.
    if (saving() || !m_manage)
        co_return;
    // An existing frozen request goes again unchanged; the fields are not read then.
    const WriteRequest::Builder build = [this]() -> Json {
        const QString amount = m_amount.trimmed();
        if (!isValidAmount(amount))
            throw AppError(QString::fromLatin1(InvalidAmountText));
        Json body = Json::object();
        // Made inside the builder, so a retry of a frozen request, which does not build again,
        // carries the same id.
        body["operation_id"] = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
        body["amount"] = json::toStd(amount);
        body["method"] = json::toStd(m_method);
        body["reference"] = json::toStd(m_reference.trimmed().left(ReferenceLimit));
        return body;
    };
    // Only a JSON object answers the repayment; anything else leaves it uncertain and frozen.
    const WriteRequest::Sender send = confirmedSender(m_scope.api(), "POST", path(QStringLiteral("repayment")));
    m_error.clear();
    // QCoro tasks start when called, so the attempt is already running when changed() redraws.
    // build and send live in this frame until it has been awaited.
    QCoro::Task<WriteResult> attempting = m_request->attempt(build, send);
    changed();
    const WriteResult result = co_await std::move(attempting);
    // An ignored result is no outcome of this press, so neither the fields nor the error may
    // change.
    if (!stillOpen() || result.ignored)
        co_return;
    if (!result.succeeded()) {
        m_error = describe(result.failure->error);
        changed();
        co_return;
    }
    // Cleared only after success, so a refused repayment can be corrected without retyping. The
    // method stays as chosen.
    m_amount.clear();
    m_reference.clear();
    changed();
    // Loads the balance that follows the repayment. If this fails, load() sets its own error and
    // the message below still appears, because the repayment itself went through.
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
    if (stillOpen() && m_hooks.message)
        m_hooks.message(QString::fromLatin1(RecordedText));
}

QString CustomerCredit::outstandingLine() const
{
    // Before the first statement arrives, the text ends after "KES " with no figure.
    return QStringLiteral("Outstanding: KES ") + (m_statement ? json::textAt(*m_statement, "balance") : QString());
}

QString CustomerCredit::creditLimitLine() const
{
    return QStringLiteral("Credit limit: KES ") + (m_statement ? json::textAt(*m_statement, "credit_limit") : QString());
}

CustomerCredit::EntryView CustomerCredit::entryView(const Json &entry)
{
    EntryView view;
    view.title = json::textAt(entry, "description") + QStringLiteral(" · KES ") + json::textAt(entry, "amount");
    // Added even when empty, so the first line is always the date and the last the balance. An
    // entry with a method but no receipt or reference gives three lines.
    view.lines.append(dateLabel(json::textAt(entry, "created_at")));
    const auto addUnlessEmpty = [&](const char *key, const QString &prefix) {
        if (const QString value = json::textAt(entry, key); !value.isEmpty())
            view.lines.append(prefix + value);
    };
    addUnlessEmpty("receipt", QStringLiteral("Receipt "));
    addUnlessEmpty("method", QStringLiteral("Paid by "));
    addUnlessEmpty("reference", QStringLiteral("Reference "));
    view.lines.append(QStringLiteral("Balance KES ") + json::textAt(entry, "running_balance"));
    return view;
}

QString CustomerCredit::dateLabel(const QString &createdAt)
{
    const QDateTime moment = QDateTime::fromString(createdAt, Qt::ISODateWithMs);
    // Text that cannot be parsed gives an empty label, so one bad date does not spoil the rest of
    // the entry.
    if (createdAt.isEmpty() || !moment.isValid())
        return QString();
    const QDateTime local = moment.toLocalTime();
    // Day and month have no leading zero but the time does: "2025-03-05T06:07:00Z" on a device at
    // UTC+3 gives "5/3/2025 09:07".
    return QStringLiteral("%1/%2/%3 %4").arg(local.date().day()).arg(local.date().month()).arg(local.date().year())
        .arg(local.time().toString(QStringLiteral("HH:mm")));
}
