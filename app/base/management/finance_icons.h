#pragma once

#include <QString>

// The pictures of the finance figure views, named after what they show. Each is one glyph of the
// application's icon font (financeIconCodePoint); the views paint them in the card's accent.
enum class FinanceIcon {
    ShoppingCart,   // sales
    TrendingUp,     // gross profit, profit report's profit
    Wallet,         // expenses
    GiftCard,       // rewards
    Insights,       // profit after expenses
    InventoryBox,   // stock value, containers
    LongReceipt,    // completed sales
    Briefcase,
    Payments,       // banknotes
    EventAvailable, // calendar with a tick
    Wrench,
    Cutlery,
    Badge,
    Bed,
    DeliveryTruck,
    Handshake,
    QrCode,
    VerifiedUser,   // shield with a person
    Factory,
    PriceTag,
    Calendar,
    QuoteSheet,
    PointOfSale,    // a till
    Information,
    AddToCart,
    BarChart,
    DateRange,
    Refresh,
    Download,
    Copy,
};

// The code point of the icon in the Material Icons font.
char32_t financeIconCodePoint(FinanceIcon icon);

// The icon of a business activity card by its key; a briefcase for any key not listed.
FinanceIcon financeActivityIcon(const QString &key);
