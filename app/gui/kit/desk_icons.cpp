/*
 * Maps each desk icon to a code point of the icon font and lets the font class make the icon in
 * the wanted colour.
 */
#include "gui/kit/desk_icons.h"

#include "print/fonts/icon_font.h"

namespace {

char32_t codePoint(DeskIcon icon)
{
    switch (icon) {
    case DeskIcon::Add: return 0xe145;        // add
    case DeskIcon::Refresh: return 0xe5d5;    // refresh
    case DeskIcon::Calendar: return 0xe916;   // date_range
    case DeskIcon::Clipboard: return 0xe14f;  // content_paste
    case DeskIcon::Pdf: return 0xe415;        // picture_as_pdf
    case DeskIcon::Till: return 0xe8cc;       // shopping_cart
    case DeskIcon::Receipt: return 0xe8b0;    // receipt
    case DeskIcon::Search: return 0xe8b6;     // search
    case DeskIcon::Table: return 0xe265;      // table_chart
    case DeskIcon::ReceiptList: return 0xef6e;  // receipt_long
    case DeskIcon::Menu: return 0xe561;       // restaurant_menu
    case DeskIcon::Factory: return 0xebbc;    // factory
    case DeskIcon::Back: return 0xe5c4;       // arrow_back
    }
    // Reached only by a value outside the enum, which gets the Add picture. Without a default
    // branch above, compilers can warn when a new icon has no case.
    return 0xe145;
}

}  // namespace

QIcon deskIcon(DeskIcon icon, const QColor &color)
{
    return IconFont::icon(codePoint(icon), color);
}
