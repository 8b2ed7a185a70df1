/*
 * Loads two DejaVu Sans files on the first call and remembers the result; if one fails, the other
 * is still tried.
 */
#include "print/fonts/interface_fonts.h"

#include <QFontDatabase>

#include "base/util/assets.h"

bool registerInterfaceFonts()
{
    static const bool registered = [] {
        bool all = true;
        for (const char *name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
            if (QFontDatabase::addApplicationFont(Assets::font(QString::fromLatin1(name))) < 0)
                all = false;
        }
        return all;
    }();
    return registered;
}
