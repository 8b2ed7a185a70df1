#pragma once

#include <QByteArray>
#include <QString>

// What every receipt PDF needs besides its data: the regular and bold TrueType fonts and the
// brand logo printed at the foot of the receipt, as file bytes.
struct ReceiptAssets {
    QByteArray regular;
    QByteArray bold;
    QByteArray logo;
};

// The application's assets folder (fonts/, images/), which the build copies beside app.so as
// data/assets. It is found from the application library's own location, so it does not depend
// on the working directory or on which program loaded the library.
QString receiptAssetsFolder();

// Where the receipt assets are inside the assets folder.
inline constexpr const char *ReceiptRegularFontPath = "fonts/DejaVuSans.ttf";
inline constexpr const char *ReceiptBoldFontPath = "fonts/DejaVuSans-Bold.ttf";
inline constexpr const char *ReceiptBrandLogoPath = "images/tavoly_logo.svg";

// Reads the three receipt assets from folder. Blocking file I/O: call it on a worker thread.
// Throws AppError naming the file that is missing or unreadable.
ReceiptAssets readReceiptAssets(const QString &folder);
