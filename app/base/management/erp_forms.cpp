/*
 * Builds the forms that change the ledger and turns what was entered in them into the JSON of one
 * POST. prepare() fetches the option lists a kind needs and hands them to form(), which makes no
 * request itself; an unknown kind or a journal without ledger accounts ends there in an AppError.
 * ErpActionForm then keeps the finished form, and each save() passes body() to DeskWrite together
 * with a sender for the form's endpoint. The field keys tie the steps together: form() sets them,
 * the entered values are looked up by them, and body() writes them into the request.
 */
#include "base/management/erp_forms.h"

#include "base/management/erp_workspace.h"
#include "base/management/write_texts.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"

namespace erp_forms {

namespace {

Json choice(const QString &id, const QString &name)
{
    return Json{{"id", json::toStd(id)}, {"name", json::toStd(name)}};
}

// Keeps the order of the records. An empty list gives an empty array, which still makes the field
// a drop-down, though one with nothing to choose.
Json idsAndNames(const Json &records)
{
    Json out = Json::array();
    for (const Json &record : records)
        out.push_back(choice(json::textAt(record, "id"), json::textAt(record, "name")));
    return out;
}

// Leaving options out makes a text input, whose value body() trims; passing even an empty array
// makes a choice, whose value is sent untouched. Keys are read as Latin-1 and must stay plain
// ASCII, while labels and help may hold UTF-8 text.
ErpField field(const char *key, const char *label, const QString &initial = QString(), const char *help = nullptr,
               std::optional<Json> options = std::nullopt)
{
    return {QString::fromLatin1(key), QString::fromUtf8(label), initial, help ? QString::fromUtf8(help) : QString(),
            std::move(options)};
}

}  // namespace

QString today()
{
    // The conversion to local time comes before the date is taken, because the two dates can
    // differ: 22:30 UTC on the 4th is already 01:30 on the 5th in a UTC+3 zone.
    return Clock::instance().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

ErpField paymentAccount()
{
    // Id and name are the same text here, so the word shown in the drop-down is also the code that
    // is posted.
    Json options = Json::array();
    for (const char *method : {"cash", "bank", "mpesa", "card"})
        options.push_back(choice(QString::fromLatin1(method), QString::fromLatin1(method)));
    return {QStringLiteral("account"), QStringLiteral("Payment account"), QStringLiteral("cash"), QString(), options};
}

ErpForm form(const QString &kind, const Json &record, const Choices &choices, const QString &today)
{
    // record is read only by "billpay", "staffedit" and "payrollpay"; for the other kinds its
    // content does not matter. The date comes in as an argument, so equal arguments give an equal
    // form.
    if (kind == QLatin1String("activate"))
        return {kind, QStringLiteral("Activate accounts"), QStringLiteral("/api/erp/settings/"),
                {field("starts_on", "Start date", today, "Today only. Existing transactions are not backfilled.")}};
    if (kind == QLatin1String("bill")) {
        // The first choice has an empty id, so picking it sends "purchase" as an empty string
        // instead of leaving the key out.
        Json purchases = Json::array({choice(QString(), QStringLiteral("Operating expense bill (no stock)"))});
        for (const Json &purchase : choices.purchases) {
            // Purchases in another status are not offered, so an invoice can be linked only to
            // stock that has been received.
            if (json::textAt(purchase, "status") == QLatin1String("received"))
                purchases.push_back(choice(json::textAt(purchase, "id"),
                                           json::textAt(purchase, "id") + QStringLiteral(" · ") + json::textAt(purchase, "total")));
        }
        // The closing true sets replyNamesClientId, which save() turns into
        // Confirmation::RecordSent. A kind that leaves it out accepts any object as the reply.
        return {kind, QStringLiteral("Add supplier invoice"), QStringLiteral("/api/erp/bills/"),
                {field("supplier", "Supplier", QString(), nullptr, idsAndNames(choices.suppliers)),
                 field("purchase", "Received stock purchase", QString(), "Link stock already received. Do not receive it twice.",
                       purchases),
                 field("reference", "Supplier invoice number"), field("amount", "Invoice amount"),
                 field("issued_on", "Issue date", today), field("due_on", "Due date", today)},
                true};
    }
    // The bill is named by the path alone, because "id" in the body is the client identifier of
    // this form. The amount starts at what is still due, so saving it unchanged pays the whole
    // remainder.
    if (kind == QLatin1String("billpay"))
        return {kind, QStringLiteral("Record supplier payment"),
                http::apiPath({QStringLiteral("erp"), QStringLiteral("bills"), json::textAt(record, "id"), QStringLiteral("pay")}),
                {field("amount", "Amount", json::textAt(record, "due")), field("paid_on", "Payment date", today),
                 paymentAccount(), field("reference", "Payment reference")}};
    if (kind == QLatin1String("staff"))
        return {kind, QStringLiteral("Staff salary profile"), QStringLiteral("/api/erp/staff/"),
                {field("membership", "Existing staff account", QString(), nullptr, idsAndNames(choices.staffAccounts)),
                 field("title", "Job title"), field("monthly_salary", "Monthly basic salary", QStringLiteral("0"))},
                true};
    // Both fields start from the saved profile because body() sends every field: a value the user
    // leaves alone goes back as it was rather than empty.
    if (kind == QLatin1String("staffedit"))
        return {kind, QStringLiteral("Update salary profile"),
                http::apiPath({QStringLiteral("erp"), QStringLiteral("staff"), json::textAt(record, "id"), QStringLiteral("settings")}),
                {field("title", "Job title", json::textAt(record, "title")),
                 field("monthly_salary", "Monthly basic salary", json::textAt(record, "monthly_salary"),
                       "Affects future payroll only; posted payroll is unchanged.")}};
    if (kind == QLatin1String("attendance"))
        return {kind, QStringLiteral("Record attendance"), QStringLiteral("/api/erp/attendance/"),
                {field("staff", "Staff", QString(), nullptr, idsAndNames(choices.staffProfiles)),
                 field("day", "Date", today), field("hours", "Hours worked", QStringLiteral("8")), field("note", "Note")},
                true};
    // The month is cut from the date text, so today must be in "YYYY-MM-DD" form: "2024-05-17"
    // gives "2024-05" and then "2024-05-01".
    if (kind == QLatin1String("payroll"))
        return {kind, QStringLiteral("Post monthly payroll"), QStringLiteral("/api/erp/payroll/"),
                {field("staff", "Staff", QString(), nullptr, idsAndNames(choices.staffProfiles)),
                 field("month", "Month (first day)", today.left(7) + QStringLiteral("-01")),
                 field("allowances", "Additional earnings", QStringLiteral("0"),
                       "Reviewed allowances only; do not duplicate commission payouts."),
                 field("deductions", "Reviewed deductions", QStringLiteral("0"),
                       "Statutory deductions are not calculated automatically."),
                 field("deduction_note", "Deduction explanation")},
                true};
    // There is no amount field: the request carries just the identifier, the date and the account,
    // and the payroll record in the path tells what is being paid.
    if (kind == QLatin1String("payrollpay"))
        return {kind, QStringLiteral("Record salary payment"),
                http::apiPath({QStringLiteral("erp"), QStringLiteral("payroll"), json::textAt(record, "id"), QStringLiteral("pay")}),
                {field("paid_on", "Payment date", today), paymentAccount()}};
    if (kind == QLatin1String("journal")) {
        // Only a missing list is refused. An empty array sets hasAccounts too and gives a form
        // whose two account drop-downs are empty.
        if (!choices.hasAccounts)
            throw AppError(QStringLiteral("The ledger settings list no accounts."));
        Json accounts = Json::array();
        // The account code serves as the choice's id, so the journal lines built in body() refer
        // to accounts by code.
        for (const Json &account : choices.accounts)
            accounts.push_back(choice(json::textAt(account, "code"), json::textAt(account, "name")));
        return {kind, QStringLiteral("Reviewed accounting entry"), QStringLiteral("/api/erp/journals/"),
                {field("description", "Description / correction reason"), field("posted_on", "Posting date", today),
                 field("debit_account", "Debit account", QString(), nullptr, accounts),
                 field("credit_account", "Credit account", QString(), nullptr, accounts),
                 field("amount", "Amount", QString(), "Posted entries cannot be edited. Correct them with a reversing entry.")},
                true};
    }
    throw AppError(QStringLiteral("Unknown ledger form \"%1\".").arg(kind));
}

Json body(const ErpForm &form, const QHash<QString, QString> &values, const QString &clientId)
{
    Json out = Json::object();
    // No field may use the key "id", since the loop below would overwrite the client identifier.
    out["id"] = json::toStd(clientId);
    for (const ErpField &entry : form.fields) {
        // The initial text stands in only for a key missing from values. A field the user has
        // cleared is present with an empty value and is sent empty.
        const QString value = values.contains(entry.key) ? values.value(entry.key) : entry.initial;
        // A choice must go back exactly as its option's id, so only typed text loses its
        // surrounding spaces.
        out[json::toStd(entry.key)] = json::toStd(entry.options ? value : value.trimmed());
    }
    // The journal is recognised by this key, not by its kind, so another form with a
    // "debit_account" field would be rewritten too. Debit 1000, credit 4000 and amount 250 become
    // one line with debit 250 on 1000 and one with credit 250 on 4000; using the same amount twice
    // keeps the entry balanced.
    if (out.contains("debit_account")) {
        // These are copies because the three keys are erased before the lines are built from them.
        const Json debit = out["debit_account"];
        const Json credit = out["credit_account"];
        const Json amount = out["amount"];
        out.erase("debit_account");
        out.erase("credit_account");
        out.erase("amount");
        out["lines"] = Json::array({Json{{"account", debit}, {"debit", amount}, {"credit", "0"}},
                                    Json{{"account", credit}, {"credit", amount}, {"debit", "0"}}});
    }
    return out;
}

// The arguments are taken by value so that they stay alive in the coroutine while a request is
// pending. A failed request or unreadable page ends it with an exception for the awaiting caller,
// and no form is built.
QCoro::Task<ErpForm> prepare(std::shared_ptr<Api> api, QString kind, Json record, Json settings, Json staffProfiles)
{
    Choices choices;
    if (kind == QLatin1String("bill")) {
        const QString suppliersPath = QStringLiteral("/api/suppliers/?page_size=500");
        QCoro::Task<Json> suppliers = ErpWorkspace::options(api, suppliersPath);
        choices.suppliers = co_await std::move(suppliers);
        const QString purchasesPath = QStringLiteral("/api/purchases/?page_size=500");
        QCoro::Task<Json> purchases = ErpWorkspace::options(api, purchasesPath);
        choices.purchases = co_await std::move(purchases);
    } else if (kind == QLatin1String("staff")) {
        const QString accountsPath = QStringLiteral("/api/erp/staff-options/");
        QCoro::Task<Json> accounts = ErpWorkspace::options(api, accountsPath);
        choices.staffAccounts = co_await std::move(accounts);
    }
    // The profiles come from the caller and are not fetched here; anything but an array counts as
    // no profiles.
    choices.staffProfiles = staffProfiles.is_array() ? staffProfiles : Json::array();
    const Json &accounts = json::at(settings, "accounts");
    // Keeps a missing account list apart from an empty one. Only the journal form objects to a
    // missing list, so the other kinds can open without it.
    choices.hasAccounts = accounts.is_array();
    if (choices.hasAccounts)
        choices.accounts = accounts;
    // The date is read after the lists have loaded, so a form that was being prepared across
    // midnight starts with the new day.
    co_return form(kind, record, choices, today());
}

}  // namespace erp_forms

ErpActionForm::ErpActionForm(ErpForm form, std::shared_ptr<Api> api)
    : m_form(std::move(form)), m_api(std::move(api)),
      m_write(DeskWrite::create(WritePolicy::NeverFreeze, managementSaveTexts()))
{
}

QCoro::Task<bool> ErpActionForm::save(QHash<QString, QString> values)
{
    const ErpForm form = m_form;
    const std::shared_ptr<Api> api = m_api;
    // The flag is shared with the sender, which can still set it after this object is gone.
    const std::shared_ptr<bool> sentFlag = m_sent;
    const QString clientId = m_write->clientId();
    // The sender only touches what it holds: the form may close before the answer comes.
    QCoro::Task<bool> saving =
        m_write->submit([form, values, clientId] { return erp_forms::body(form, values, clientId); },
                        [form, api, sentFlag](Json sent) -> QCoro::Task<Json> {
                            *sentFlag = true;
                            // Actions on a record named in the path are answered by that record.
                            const Api::Confirmation confirmation = form.replyNamesClientId
                                ? Api::Confirmation::RecordSent
                                : Api::Confirmation::AnyObject;
                            // The flag was set before this request starts, so sent() tells that a
                            // request was attempted, even if it then fails.
                            QCoro::Task<Json> posting =
                                api->writeRecord("POST", form.endpoint, std::move(sent), QString(), confirmation);
                            co_return co_await std::move(posting);
                        });
    co_return co_await std::move(saving);
}
