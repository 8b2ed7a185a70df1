/*
 * Maps each RecordsIcon to its code point in the icon font and has IconFont make the icon from
 * that glyph in the wanted colour.
 */
#include "gui/records/records_icons.h"

#include "print/fonts/icon_font.h"

namespace {

char32_t codePoint(RecordsIcon icon)
{
    switch (icon) {
    case RecordsIcon::Search: return 0xe8b6;    // search
    case RecordsIcon::Clear: return 0xe5cd;     // close
    case RecordsIcon::Add: return 0xe145;       // add
    case RecordsIcon::Refresh: return 0xe5d5;   // refresh
    case RecordsIcon::Chevron: return 0xe5cc;   // chevron_right
    case RecordsIcon::Chosen: return 0xe86c;    // check_circle
    case RecordsIcon::History: return 0xe889;   // history
    case RecordsIcon::Calendar: return 0xe916;  // date_range
    }
    // Reached only by a value outside the enumerators, which then gets the search glyph.
    return 0xe8b6;
}

}  // namespace

QIcon recordsIcon(RecordsIcon icon, const QColor &color)
{
    return IconFont::icon(codePoint(icon), color);
}
