/*
 * Turns a role and a set of module keys into the ordered page keys of the workspace, and a page
 * key into the class that shows it. The two halves are joined only by the key's text: pageList
 * appends it and pageClassFor looks it up, so both spellings must match exactly. currentOrFirst
 * picks a key from such a list, and checkoutIdentity builds the text that tells one till state
 * from another. Nothing is kept between calls except constant tables.
 */
#include "base/session/shell_pages.h"

namespace shell_pages {
namespace {

const QString Administrator = QStringLiteral("administrator");
const QString Employee = QStringLiteral("employee");

bool anyOf(const QSet<QString> &modules, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (modules.contains(QLatin1String(key)))
            return true;
    }
    return false;
}

}  // namespace

QStringList pageList(const QString &role, const QSet<QString> &modules)
{
    // Roles are compared exactly, case included. A role that is neither of these two falls in
    // between: it gets the Dashboard and the suppliers group, but not the administrator's pages.
    const bool administrator = role == Administrator;
    const bool employee = role == Employee;
    const auto has = [&modules](const char *key) { return modules.contains(QLatin1String(key)); };
    QStringList pages;
    // The order of the calls is the order of the pages, and duplicates are not filtered out, so a
    // key must be added in one place only.
    const auto add = [&pages](std::initializer_list<const char *> keys) {
        for (const char *key : keys)
            pages.append(QString::fromUtf8(key));
    };

    // Without the Dashboard an employee's list begins with Checkout, so that is where
    // currentOrFirst lands when an employee's current key is not listed.
    if (!employee)
        add({"Dashboard"});
    if (administrator && anyOf(modules, {"services", "catalogue_photos", "units", "batches", "catalogue_fields"}))
        add({"Catalogue studio"});
    add({"Checkout"});
    if (has("warranties"))
        add({"Warranties"});
    if (has("serials"))
        add({"Stock serials"});
    if (has("quotations"))
        add({"Quotations"});
    if (has("memberships"))
        add({"Memberships", "Membership classes"});
    if (has("returnables"))
        add({"Returnable containers"});
    if (has("pricing"))
        add({"Approved prices"});
    if (has("loyalty"))
        add({"Customer loyalty rewards"});
    if (has("prepaid"))
        add({"Customer prepaid balances"});
    if (has("accommodation"))
        add({"Rooms & accommodation"});
    if (has("distribution"))
        add({"Delivery dispatch"});
    if (has("rentals"))
        add({"Rentals & hire"});
    if (has("hospitality"))
        add({"Tables & kitchen"});
    // One test covers both modules, so a business that has both still gets the page once.
    if (anyOf(modules, {"appointments", "job_cards"}))
        add({"Service desk"});
    if (has("commissions"))
        add({"Staff commissions"});
    if (!employee && has("production"))
        add({"Production"});
    if (has("liquor"))
        add({"Wines & spirits"});
    // Apart from the M-Pesa key, these have no entry in pageClassFor and so show as
    // PageClass::Records.
    add({"products", "stock", "sales", "M-Pesa payment requests", "customers"});
    if (!employee)
        add({"suppliers", "purchases", "transfers", "expenses", "refunds", "approvals", "Restocking",
             "Reports", "branches", "devices", "staff"});
    if (administrator)
        add({"ERP workspace", "audit", "Workspace appearance", "M-Pesa configuration"});
    add({"shifts", "Sync", "Account"});
    return pages;
}

PageClass pageClassFor(const QString &key, const QString &role, const QSet<QString> &modules)
{
    // Decided before the table, which would give the plain Dashboard class: with "liquor" on, an
    // administrator's Dashboard becomes Liquor, while another role's stays Dashboard.
    const bool liquorDashboard = key == QLatin1String("Dashboard") && role == Administrator
        && modules.contains(QStringLiteral("liquor"));
    if (key == QLatin1String("Wines & spirits") || liquorDashboard)
        return PageClass::Liquor;
    static const QHash<QString, PageClass> byKey = {
        {QStringLiteral("ERP workspace"), PageClass::Erp},
        {QStringLiteral("M-Pesa payment requests"), PageClass::MpesaRequests},
        {QStringLiteral("M-Pesa configuration"), PageClass::MpesaSettings},
        {QStringLiteral("Workspace appearance"), PageClass::Appearance},
        {QStringLiteral("Quotations"), PageClass::Quotations},
        {QStringLiteral("Delivery dispatch"), PageClass::Distribution},
        {QStringLiteral("Rooms & accommodation"), PageClass::Accommodation},
        {QStringLiteral("Customer loyalty rewards"), PageClass::Loyalty},
        {QStringLiteral("Customer prepaid balances"), PageClass::Prepaid},
        {QStringLiteral("Approved prices"), PageClass::Pricing},
        {QStringLiteral("Returnable containers"), PageClass::Returnables},
        {QStringLiteral("Membership classes"), PageClass::MemberClasses},
        {QStringLiteral("Memberships"), PageClass::Memberships},
        {QStringLiteral("Rentals & hire"), PageClass::Rentals},
        {QStringLiteral("Stock serials"), PageClass::Serials},
        {QStringLiteral("Warranties"), PageClass::Warranties},
        {QStringLiteral("Tables & kitchen"), PageClass::Hospitality},
        {QStringLiteral("Production"), PageClass::Production},
        {QStringLiteral("Staff commissions"), PageClass::Commissions},
        {QStringLiteral("Service desk"), PageClass::ServiceDesk},
        {QStringLiteral("Catalogue studio"), PageClass::CatalogueStudio},
        {QStringLiteral("Account"), PageClass::Account},
        {QStringLiteral("Dashboard"), PageClass::Dashboard},
        {QStringLiteral("Checkout"), PageClass::Checkout},
        {QStringLiteral("audit"), PageClass::StaffActivity},
        {QStringLiteral("Restocking"), PageClass::Restocking},
        {QStringLiteral("Reports"), PageClass::Reports},
        {QStringLiteral("Sync"), PageClass::Sync},
    };
    // A key without an entry is no error: "suppliers" gives Records, and so would a misspelt key.
    return byKey.value(key, PageClass::Records);
}

QString currentOrFirst(const QString &current, const QStringList &pages)
{
    // An empty list gives the current key back unchanged, because constFirst() must not be called
    // on an empty list.
    if (pages.contains(current) || pages.isEmpty())
        return current;
    return pages.constFirst();
}

QString checkoutIdentity(const QString &scope, const QString &handOverId)
{
    // With scope "a", an empty id gives "a:regular-checkout" and id "17" gives "a:17", so a
    // handed-over record does not share the regular till's identity.
    return scope + u':' + (handOverId.isEmpty() ? QStringLiteral("regular-checkout") : handOverId);
}

}  // namespace shell_pages
