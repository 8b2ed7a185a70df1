#pragma once

#include <QList>
#include <QString>

// The pictures the application uses for pages, groups and statuses, named after what they show.
// Each is one glyph of the Material Icons font that ships in the assets (see IconFont).
enum class Symbol {
    DashboardTiles,
    GridOfFourSquares,
    ShoppingCart,
    CashRegister,
    Wrench,
    Banknotes,
    StorageBox,
    Warehouse,
    LongReceipt,
    TwoPeople,
    SinglePerson,
    DeliveryLorry,
    ShoppingBasket,
    OpposedArrows,
    Wallet,
    ClipboardReturn,
    CircledTick,
    SquarePlus,
    BarChart,
    Insights,
    ShopFront,
    ComputerAndPhone,
    NameBadge,
    History,
    PaintPalette,
    Clock,
    Sync,
    Bed,
    KnifeAndFork,
    GiftCard,
    Handshake,
    PriceTag,
    QuoteDocument,
    QrCode,
    ShieldTick,
    Factory,
    ServiceGears,
    SettingsCog,
    Eye,
    CrossedEye,
    Lock,
    Contrast,
    CloudTick,
    CloudCrossed,
    Refresh,
    LogOut,
    SwapArrows,
    Menu,
    ExpandMore,
    ExpandLess,
    ForwardArrow,
    Server,
    Mail,
    Picture,
};

namespace symbols {

// Every symbol, for tables and checks.
const QList<Symbol> &all();

// The Material Icons code point and icon name of a symbol.
char32_t codePoint(Symbol symbol);
QString materialName(Symbol symbol);

}  // namespace symbols
