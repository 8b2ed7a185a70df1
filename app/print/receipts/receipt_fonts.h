#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The font families under which the receipt's regular and bold TrueType fonts are known to
// Qt's font database. The PDF writer embeds the glyphs it uses from exactly these fonts.
struct ReceiptFontFamilies {
    QString regular;
    QString bold;
};

// Registers the two fonts with the application font database, once per distinct font data.
// Registration belongs on the application's main thread; layouts on worker threads only look
// the families up. Throws AppError when either font cannot be used.
ReceiptFontFamilies registerReceiptFonts(const QByteArray &regular, const QByteArray &bold);

// The families of fonts registered before, or nothing.
std::optional<ReceiptFontFamilies> registeredReceiptFonts(const QByteArray &regular,
                                                          const QByteArray &bold);
