#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"

class Api;
class ErpWorkspace;

// One input of an ERP action form: the body key, its label, its initial text or choice, an
// optional help line and, for a drop-down, its options ({"id", "name"}; a field without options
// is a text input).
struct ErpField {
    QString key;
    QString label;
    QString initial;
    QString help;
    std::optional<Json> options;
};

// One of the nine forms through which the ERP workspace changes the ledger: its kind, title,
// endpoint and fields, and whether the platform's reply names the record by the form's client
// identifier (the forms that create a record) or is another record (a payment, a settings change).
struct ErpForm {
    QString kind;
    QString title;
    QString endpoint;
    QList<ErpField> fields;
    bool replyNamesClientId = false;
};

namespace erp_forms {

// The current local date as "YYYY-MM-DD".
QString today();
// The payment account field: cash, bank, mpesa, card (default cash).
ErpField paymentAccount();

// The option lists a form may need, as the workspace loads them.
struct Choices {
    Json suppliers = Json::array();   // {"id", "name"}
    Json purchases = Json::array();   // purchase records
    Json staffAccounts = Json::array();
    Json staffProfiles = Json::array();
    Json accounts = Json::array();    // the ledger settings' accounts ({"code", "name"})
    bool hasAccounts = false;
};

// The form of a kind ("activate", "bill", "billpay", "staff", "staffedit", "attendance",
// "payroll", "payrollpay", "journal"); record is the bill, profile or payroll record of a row.
ErpForm form(const QString &kind, const Json &record, const Choices &choices, const QString &today);

// The body of one save: "id" then every field in order with its value (text trimmed, a choice as
// chosen). A journal's debit and credit accounts and amount become its two lines.
Json body(const ErpForm &form, const QHash<QString, QString> &values, const QString &clientId);

// Loads the options the kind needs (suppliers then purchases, or staff accounts) and builds the
// form; throws when an option list cannot be read or the settings lack their accounts.
QCoro::Task<ErpForm> prepare(std::shared_ptr<Api> api, QString kind, Json record, Json settings, Json staffProfiles);

}  // namespace erp_forms

// The write of one open form: a client identifier made when the form opens and sent with every
// save, the body rebuilt from the inputs each time, the saving flag and error line (DeskWrite),
// and whether any request went out (the page reloads after every close anyway).
class ErpActionForm {
public:
    ErpActionForm(ErpForm form, std::shared_ptr<Api> api);

    const ErpForm &form() const { return m_form; }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool sent() const { return *m_sent; }

    // One press of "Save" with the inputs' current values; true when the platform accepted it.
    QCoro::Task<bool> save(QHash<QString, QString> values);

private:
    ErpForm m_form;
    std::shared_ptr<Api> m_api;
    std::shared_ptr<DeskWrite> m_write;
    std::shared_ptr<bool> m_sent = std::make_shared<bool>(false);
};
