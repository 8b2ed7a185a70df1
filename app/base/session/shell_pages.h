#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Which pages the workspace offers and what each page key shows, decided from the user's role
// and the business's modules alone, so the rules are tested without any widget.
namespace shell_pages {

// The page list in the order the side navigation shows it.
QStringList pageList(const QString &role, const QSet<QString> &modules);

// The page class a key shows; two redraws keep a page's loaded state only when both the class
// and the identity stay the same.
enum class PageClass {
    Liquor, Erp, MpesaRequests, MpesaSettings, Appearance, Quotations, Distribution,
    Accommodation, Loyalty, Prepaid, Pricing, Returnables, MemberClasses, Memberships, Rentals,
    Serials, Warranties, Hospitality, Production, Commissions, ServiceDesk, CatalogueStudio,
    Account, Dashboard, Checkout, StaffActivity, Restocking, Reports, Sync, Records,
};

PageClass pageClassFor(const QString &key, const QString &role, const QSet<QString> &modules);

// The key to show: the current key when the list holds it, else the list's first key.
QString currentOrFirst(const QString &current, const QStringList &pages);

// The till's identity: the scope, ":" and the handed-over record's id, or "regular-checkout".
QString checkoutIdentity(const QString &scope, const QString &handOverId);

}  // namespace shell_pages
