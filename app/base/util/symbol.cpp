/*
 * Maps each Symbol to its icon font code point and catalogue name through one constant table.
 * Lookups use the enum value directly as the index, so the table must keep the enum's order, which
 * a compile-time check enforces. The list of all symbols is drawn from the same table.
 */
#include "base/util/symbol.h"

#include <QList>

#include <array>

namespace symbols {
namespace {

// One table row. The symbol is stored beside its data, although the index already implies it, so
// that the order can be checked against the enum.
struct Glyph {
    Symbol symbol;
    char32_t codePoint;
    const char *name;
};

// Code points of the Material Icons font (its codepoints table); the names are kept for
// whoever compares with the icon catalogue.
constexpr std::array glyphs{
    Glyph{Symbol::DashboardTiles, 0xe871, "dashboard"},
    Glyph{Symbol::GridOfFourSquares, 0xe9b0, "grid_view"},
    Glyph{Symbol::ShoppingCart, 0xe8cc, "shopping_cart"},
    Glyph{Symbol::CashRegister, 0xf17e, "point_of_sale"},
    Glyph{Symbol::Wrench, 0xe869, "build"},
    Glyph{Symbol::Banknotes, 0xef63, "payments"},
    Glyph{Symbol::StorageBox, 0xe1a1, "inventory_2"},
    Glyph{Symbol::Warehouse, 0xebb8, "warehouse"},
    Glyph{Symbol::LongReceipt, 0xef6e, "receipt_long"},
    Glyph{Symbol::TwoPeople, 0xe7fb, "people"},
    Glyph{Symbol::SinglePerson, 0xe7fd, "person"},
    Glyph{Symbol::DeliveryLorry, 0xe558, "local_shipping"},
    Glyph{Symbol::ShoppingBasket, 0xe8cb, "shopping_basket"},
    Glyph{Symbol::OpposedArrows, 0xe8d4, "swap_horiz"},
    Glyph{Symbol::Wallet, 0xe850, "account_balance_wallet"},
    Glyph{Symbol::ClipboardReturn, 0xe860, "assignment_return"},
    Glyph{Symbol::CircledTick, 0xe86c, "check_circle"},
    Glyph{Symbol::SquarePlus, 0xe146, "add_box"},
    Glyph{Symbol::BarChart, 0xe26b, "bar_chart"},
    Glyph{Symbol::Insights, 0xf092, "insights"},
    Glyph{Symbol::ShopFront, 0xea12, "storefront"},
    Glyph{Symbol::ComputerAndPhone, 0xe1b1, "devices"},
    Glyph{Symbol::NameBadge, 0xea67, "badge"},
    Glyph{Symbol::History, 0xe889, "history"},
    Glyph{Symbol::PaintPalette, 0xe40a, "palette"},
    Glyph{Symbol::Clock, 0xe8b5, "schedule"},
    Glyph{Symbol::Sync, 0xe627, "sync"},
    Glyph{Symbol::Bed, 0xefdf, "bed"},
    Glyph{Symbol::KnifeAndFork, 0xe56c, "restaurant"},
    Glyph{Symbol::GiftCard, 0xe8f6, "card_giftcard"},
    Glyph{Symbol::Handshake, 0xebcb, "handshake"},
    Glyph{Symbol::PriceTag, 0xf05b, "sell"},
    Glyph{Symbol::QuoteDocument, 0xf1b6, "request_quote"},
    Glyph{Symbol::QrCode, 0xef6b, "qr_code"},
    Glyph{Symbol::ShieldTick, 0xe8e8, "verified_user"},
    Glyph{Symbol::Factory, 0xebbc, "factory"},
    Glyph{Symbol::ServiceGears, 0xf10c, "miscellaneous_services"},
    Glyph{Symbol::SettingsCog, 0xe8b8, "settings"},
    Glyph{Symbol::Eye, 0xe8f4, "visibility"},
    Glyph{Symbol::CrossedEye, 0xe8f5, "visibility_off"},
    Glyph{Symbol::Lock, 0xe897, "lock"},
    Glyph{Symbol::Contrast, 0xeb37, "contrast"},
    Glyph{Symbol::CloudTick, 0xe2bf, "cloud_done"},
    Glyph{Symbol::CloudCrossed, 0xe2c1, "cloud_off"},
    Glyph{Symbol::Refresh, 0xe5d5, "refresh"},
    Glyph{Symbol::LogOut, 0xe9ba, "logout"},
    Glyph{Symbol::SwapArrows, 0xea18, "sync_alt"},
    Glyph{Symbol::Menu, 0xe5d2, "menu"},
    Glyph{Symbol::ExpandMore, 0xe5cf, "expand_more"},
    Glyph{Symbol::ExpandLess, 0xe5ce, "expand_less"},
    Glyph{Symbol::ForwardArrow, 0xe5c8, "arrow_forward"},
    Glyph{Symbol::Server, 0xe875, "dns"},
    Glyph{Symbol::Mail, 0xe158, "mail"},
    Glyph{Symbol::Picture, 0xe3f4, "image"},
};

// The table is indexed by the enum; a symbol added without a glyph fails to compile.
constexpr bool tableMatchesEnum()
{
    // Catches rows that are swapped, missing or repeated: ShoppingCart has the value 2, so its row
    // must stand at index 2.
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (static_cast<std::size_t>(glyphs[i].symbol) != i)
            return false;
    }
    // Compares the row count with the last enumerator: Picture is 53 and the table has 54 rows.
    // This relies on Picture staying last in the enum; if another symbol is put after it, this
    // line must name that one.
    return static_cast<std::size_t>(Symbol::Picture) + 1 == glyphs.size();
}
// Runs during compilation, so a mismatch stops the build rather than showing a wrong icon.
static_assert(tableMatchesEnum(), "symbol glyph table out of step with enum Symbol");

const Glyph &glyph(Symbol symbol)
{
    // The index is not range-checked: symbol must be a declared enumerator, not a number cast to
    // the type.
    return glyphs[static_cast<std::size_t>(symbol)];
}

}  // namespace

const QList<Symbol> &all()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls share one list, in enum order.
    static const QList<Symbol> list = [] {
        QList<Symbol> symbols;
        for (const Glyph &g : glyphs)
            symbols.append(g.symbol);
        return symbols;
    }();
    return list;
}

char32_t codePoint(Symbol symbol)
{
    return glyph(symbol).codePoint;
}

QString materialName(Symbol symbol)
{
    // The table's names are plain ASCII, which Latin-1 decoding carries over unchanged.
    return QString::fromLatin1(glyph(symbol).name);
}

}  // namespace symbols
