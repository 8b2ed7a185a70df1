/*
 * Turns a till icon into a picture by looking up its code point in the icon font and passing that,
 * with the colour, to IconFont.
 */
#include "gui/checkout/till_icons.h"

#include "print/fonts/icon_font.h"

namespace {

char32_t codePoint(TillIcon icon)
{
    switch (icon) {
    case TillIcon::Search: return 0xe8b6;       // search
    case TillIcon::Edit: return 0xe3c9;         // edit
    case TillIcon::Close: return 0xe5cd;        // close
    case TillIcon::AssignStaff: return 0xe7fe;  // person_add
    case TillIcon::Browse: return 0xea12;       // storefront
    case TillIcon::Cart: return 0xf1cc;         // shopping_bag
    case TillIcon::AddToCart: return 0xe854;    // add_shopping_cart
    case TillIcon::Complete: return 0xe5ca;     // check
    case TillIcon::Back: return 0xe5c4;         // arrow_back
    case TillIcon::OpenShift: return 0xe898;    // lock_open
    case TillIcon::Containers: return 0xe760;   // recycling
    case TillIcon::Scan: return 0xf206;         // qr_code_scanner
    case TillIcon::CustomerDisplay: return 0xe333;  // tv
    case TillIcon::HoldCart: return 0xe036;     // pause_circle_outline
    case TillIcon::ResumeCart: return 0xe039;   // play_circle_outline
    }
    // Reached only by a value outside the cases above, which then draws the search glyph. Leaving
    // out a default label lets compilers warn when an enumerator has no case.
    return 0xe8b6;
}

}  // namespace

QIcon tillIcon(TillIcon icon, const QColor &color)
{
    return IconFont::icon(codePoint(icon), color);
}
