/*
 * Turns finance pictures into glyphs in two independent lookups. A business activity key gives a
 * FinanceIcon, and a FinanceIcon gives the code point that a view paints with the icon font.
 * Neither lookup has changing state or needs an order of calls, and both fall back to the
 * briefcase, so a caller has no failure to handle.
 */
#include "base/management/finance_icons.h"

#include <QHash>

// The results lie in Unicode's private use area (U+E000 to U+F8FF), so they stand for these
// pictures only when drawn with the icon font.
char32_t financeIconCodePoint(FinanceIcon icon)
{
    // With no default branch, a compiler that checks enum switches can warn when a new FinanceIcon
    // has no case here.
    switch (icon) {
    case FinanceIcon::ShoppingCart: return 0xe8cc;    // shopping_cart
    case FinanceIcon::TrendingUp: return 0xe8e5;      // trending_up
    case FinanceIcon::Wallet: return 0xe850;          // account_balance_wallet
    case FinanceIcon::GiftCard: return 0xe8f6;        // card_giftcard
    case FinanceIcon::Insights: return 0xf092;        // insights
    case FinanceIcon::InventoryBox: return 0xe1a1;    // inventory_2
    case FinanceIcon::LongReceipt: return 0xef6e;     // receipt_long
    case FinanceIcon::Briefcase: return 0xe8f9;       // work
    case FinanceIcon::Payments: return 0xef63;        // payments
    case FinanceIcon::EventAvailable: return 0xe614;  // event_available
    case FinanceIcon::Wrench: return 0xe869;          // build
    case FinanceIcon::Cutlery: return 0xe56c;         // restaurant
    case FinanceIcon::Badge: return 0xea67;           // badge
    case FinanceIcon::Bed: return 0xefdf;             // bed
    case FinanceIcon::DeliveryTruck: return 0xe558;   // local_shipping
    case FinanceIcon::Handshake: return 0xebcb;       // handshake
    case FinanceIcon::QrCode: return 0xef6b;          // qr_code
    case FinanceIcon::VerifiedUser: return 0xe8e8;    // verified_user
    case FinanceIcon::Factory: return 0xebbc;         // factory
    case FinanceIcon::PriceTag: return 0xf05b;        // sell
    case FinanceIcon::Calendar: return 0xe935;        // calendar_today
    case FinanceIcon::QuoteSheet: return 0xf1b6;      // request_quote
    case FinanceIcon::PointOfSale: return 0xf17e;     // point_of_sale
    case FinanceIcon::Information: return 0xe88e;     // info
    case FinanceIcon::AddToCart: return 0xe854;       // add_shopping_cart
    case FinanceIcon::BarChart: return 0xe26b;        // bar_chart
    case FinanceIcon::DateRange: return 0xe916;       // date_range
    case FinanceIcon::Refresh: return 0xe5d5;         // refresh
    case FinanceIcon::Download: return 0xf090;        // download
    case FinanceIcon::Copy: return 0xe14d;            // content_copy
    }
    // Reached only by a value outside the cases above, such as an integer cast to FinanceIcon. It
    // repeats the Briefcase code point, so the two must change together.
    return 0xe8f9;
}

// The match is exact and case-sensitive: "deliveries" gives DeliveryTruck, while "Deliveries"
// gives Briefcase.
FinanceIcon financeActivityIcon(const QString &key)
{
    // Built on the first call and kept for later ones. Several keys may share an icon, but a key
    // can have only one.
    static const QHash<QString, FinanceIcon> icons = {
        {QStringLiteral("service_units"), FinanceIcon::Briefcase},
        {QStringLiteral("customer_visits"), FinanceIcon::Briefcase},
        {QStringLiteral("unpaid_commissions"), FinanceIcon::Payments},
        {QStringLiteral("appointments"), FinanceIcon::EventAvailable},
        {QStringLiteral("open_jobs"), FinanceIcon::Wrench},
        {QStringLiteral("dining_orders"), FinanceIcon::Cutlery},
        {QStringLiteral("occupied_tables"), FinanceIcon::Cutlery},
        {QStringLiteral("active_members"), FinanceIcon::Badge},
        {QStringLiteral("expiring_members"), FinanceIcon::Badge},
        {QStringLiteral("member_visits"), FinanceIcon::Badge},
        {QStringLiteral("occupied_rooms"), FinanceIcon::Bed},
        {QStringLiteral("ready_rooms"), FinanceIcon::Bed},
        {QStringLiteral("deliveries"), FinanceIcon::DeliveryTruck},
        {QStringLiteral("containers"), FinanceIcon::InventoryBox},
        {QStringLiteral("active_hires"), FinanceIcon::Handshake},
        {QStringLiteral("overdue_hires"), FinanceIcon::Handshake},
        {QStringLiteral("available_hire_assets"), FinanceIcon::Handshake},
        {QStringLiteral("available_serials"), FinanceIcon::QrCode},
        {QStringLiteral("open_warranty_claims"), FinanceIcon::VerifiedUser},
        {QStringLiteral("production_runs"), FinanceIcon::Factory},
        {QStringLiteral("prepaid_topups"), FinanceIcon::Wallet},
        {QStringLiteral("active_price_rules"), FinanceIcon::PriceTag},
        {QStringLiteral("membership_classes"), FinanceIcon::Calendar},
        {QStringLiteral("accepted_quotes"), FinanceIcon::QuoteSheet},
    };
    // The explicit fallback matters: without it an unknown key would give the enum's zero value,
    // which is ShoppingCart.
    return icons.value(key, FinanceIcon::Briefcase);
}
