/*
 * Finds the symbol for a page key in one of two constant tables. financePageIcon looks up the
 * whole key, while pageIcon uses only the part after the last slash. Both lower the key's case
 * first and fall back to the dashboard tiles when the table has no entry, so a lookup always gives
 * a symbol.
 */
#include "base/session/page_icons.h"

#include <QHash>

namespace {

// Keys must be written in lower case, because the lookup lowers what it is given; an entry with a
// capital letter would never be found. Several pages share a symbol, such as "audit" and "staff
// activity", so a symbol does not identify its page.
const QHash<QString, Symbol> &financeSymbols()
{
    static const QHash<QString, Symbol> table{
        {QStringLiteral("dashboard"), Symbol::DashboardTiles},
        {QStringLiteral("catalogue studio"), Symbol::GridOfFourSquares},
        {QStringLiteral("checkout"), Symbol::ShoppingCart},
        {QStringLiteral("service desk"), Symbol::Wrench},
        {QStringLiteral("staff commissions"), Symbol::Banknotes},
        {QStringLiteral("products"), Symbol::StorageBox},
        {QStringLiteral("stock"), Symbol::Warehouse},
        {QStringLiteral("sales"), Symbol::LongReceipt},
        {QStringLiteral("customers"), Symbol::TwoPeople},
        {QStringLiteral("suppliers"), Symbol::DeliveryLorry},
        {QStringLiteral("purchases"), Symbol::ShoppingBasket},
        {QStringLiteral("transfers"), Symbol::OpposedArrows},
        {QStringLiteral("expenses"), Symbol::Wallet},
        {QStringLiteral("refunds"), Symbol::ClipboardReturn},
        {QStringLiteral("approvals"), Symbol::CircledTick},
        {QStringLiteral("restocking"), Symbol::SquarePlus},
        {QStringLiteral("reports"), Symbol::BarChart},
        {QStringLiteral("branches"), Symbol::ShopFront},
        {QStringLiteral("devices"), Symbol::ComputerAndPhone},
        {QStringLiteral("staff"), Symbol::NameBadge},
        {QStringLiteral("audit"), Symbol::History},
        {QStringLiteral("staff activity"), Symbol::History},
        {QStringLiteral("workspace appearance"), Symbol::PaintPalette},
        {QStringLiteral("shifts"), Symbol::Clock},
        {QStringLiteral("sync"), Symbol::Sync},
        {QStringLiteral("account"), Symbol::SinglePerson},
        {QStringLiteral("rooms & accommodation"), Symbol::Bed},
        {QStringLiteral("tables & kitchen"), Symbol::KnifeAndFork},
        {QStringLiteral("delivery dispatch"), Symbol::DeliveryLorry},
        {QStringLiteral("memberships"), Symbol::NameBadge},
        {QStringLiteral("membership classes"), Symbol::NameBadge},
        {QStringLiteral("customer loyalty rewards"), Symbol::GiftCard},
        {QStringLiteral("customer prepaid balances"), Symbol::Wallet},
        {QStringLiteral("rentals & hire"), Symbol::Handshake},
        {QStringLiteral("returnable containers"), Symbol::StorageBox},
        {QStringLiteral("approved prices"), Symbol::PriceTag},
        {QStringLiteral("quotations"), Symbol::QuoteDocument},
        {QStringLiteral("stock serials"), Symbol::QrCode},
        {QStringLiteral("warranties"), Symbol::ShieldTick},
        {QStringLiteral("production"), Symbol::Factory},
    };
    return table;
}

// Kept apart from the finance table because the same key can have another symbol here: "checkout"
// is a cash register instead of a cart, "purchases" a cart instead of a basket, and "reports" the
// insights symbol instead of a bar chart. The other keys agree in both tables, so changing one of
// their symbols in a single table makes the two differ.
const QHash<QString, Symbol> &recordSymbols()
{
    static const QHash<QString, Symbol> table{
        {QStringLiteral("checkout"), Symbol::CashRegister},
        {QStringLiteral("products"), Symbol::StorageBox},
        {QStringLiteral("stock"), Symbol::Warehouse},
        {QStringLiteral("sales"), Symbol::LongReceipt},
        {QStringLiteral("customers"), Symbol::TwoPeople},
        {QStringLiteral("suppliers"), Symbol::DeliveryLorry},
        {QStringLiteral("purchases"), Symbol::ShoppingCart},
        {QStringLiteral("transfers"), Symbol::OpposedArrows},
        {QStringLiteral("expenses"), Symbol::Wallet},
        {QStringLiteral("refunds"), Symbol::ClipboardReturn},
        {QStringLiteral("approvals"), Symbol::CircledTick},
        {QStringLiteral("reports"), Symbol::Insights},
        {QStringLiteral("branches"), Symbol::ShopFront},
        {QStringLiteral("devices"), Symbol::ComputerAndPhone},
        {QStringLiteral("staff"), Symbol::NameBadge},
        {QStringLiteral("audit"), Symbol::History},
        {QStringLiteral("shifts"), Symbol::Clock},
        {QStringLiteral("sync"), Symbol::Sync},
    };
    return table;
}

}  // namespace

Symbol financePageIcon(const QString &pageKey)
{
    // "Catalogue studio" becomes "catalogue studio" and finds its four squares, whereas "M-Pesa
    // configuration" has no entry and gets the dashboard tiles. A page added to the navigation
    // therefore works without an entry here, but shows the fallback.
    return financeSymbols().value(pageKey.toLower(), Symbol::DashboardTiles);
}

Symbol pageIcon(const QString &key)
{
    // Without a slash lastIndexOf gives -1, and adding 1 makes the cut start at 0, so the whole
    // key is kept. With one, "finance/Sales" has its slash at 7, the cut starts at 8, and "Sales"
    // is looked up as "sales".
    const QString last = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    return recordSymbols().value(last.toLower(), Symbol::DashboardTiles);
}
