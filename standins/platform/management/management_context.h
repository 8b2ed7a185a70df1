#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/request_scope.h"
#include "platform/account_store.h"
#include "platform/rentals/desk_context.h"
#include "platform/sale_amount.h"

// What the management endpoints (dashboard, reports, commissions, ledger) share: the desks'
// common context, the accounts (for cashier names), the business's calendar and money kept as
// whole cents, so sums made in SQL stay exact.
class ManagementContext {
public:
    // Every sample business keeps its books in East Africa Time, as its receipts say.
    static constexpr const char *TimeZone = "Africa/Nairobi";

    ManagementContext(DeskContext desks, const AccountStore &accounts) : m_desks(std::move(desks)), m_accounts(accounts) {}

    SqliteDatabase &db() const { return m_desks.db; }
    RecordStore &records() const { return m_desks.records; }
    CollectionService &collections() const { return m_desks.collections; }
    StandinServer &server() const { return m_desks.server; }
    const WorkspaceStore &workspace() const { return m_desks.workspace; }
    const AccountStore &accounts() const { return m_accounts; }
    RequestScope scope(const HttpRequest &request) const { return m_desks.resolve(request); }
    HttpReply page(QList<Json> records, const HttpRequest &request) const { return m_desks.page(std::move(records), request); }

    QDateTime now() const;
    // Today in the business's calendar.
    QDate today() const;
    // The business's calendar day of a UTC ISO-8601 time; invalid when unreadable.
    static QDate localDay(const QString &isoTime);
    static QDate localDay(const QDateTime &moment);
    static QString isoText(const QDateTime &moment);

    QString businessName(const QString &business) const;
    QString currency(const QString &business) const;
    QStringList modules(const QString &business) const;
    bool runs(const QString &business, const QString &module) const { return modules(business).contains(module); }
    // The name of a signed-in user by id (sales name their cashier by user id).
    QString userName(const Json &userId) const;

    // A write carrying its client key under keyField, done once in one transaction.
    HttpReply once(const RequestScope &scope, const HttpRequest &request, const Json &body, const char *keyField,
                   const std::function<Json()> &perform, int status = 201) const;

private:
    DeskContext m_desks;
    const AccountStore &m_accounts;
};

// Money as whole cents: exact in SQL sums, written back as "1234.50".
namespace cents {

qint64 of(const SaleAmount &amount);
// Decimal text or a number; nothing when unreadable.
std::optional<qint64> read(const Json &value);
QString text(qint64 cents);
inline std::string json(qint64 value) { return text(value).toStdString(); }

}  // namespace cents

// Refusals with the platform's field texts.
namespace management_rules {

[[noreturn]] void refuse(const char *field, const QString &text);
void addError(Json &errors, const char *field, const QString &text);
void refuseIfAny(const Json &errors);
QString text(const Json &body, const char *field);
// A required money field: decimal text or a number, at most two places; positive unless zero is allowed.
qint64 money(const Json &body, const char *field, Json &errors, bool allowZero = false);
// A "YYYY-MM-DD" date field.
QDate date(const Json &body, const char *field, Json &errors);
// A query date ("YYYY-MM-DD"); 400 naming the parameter when it is not one.
std::optional<QDate> queryDate(const HttpRequest &request, const QString &name);
std::string s(const QString &text);

}  // namespace management_rules
