#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "base/net/http_request.h"
#include "base/util/json.h"

// The shop letterhead the platform prints on receipts and reports, as the account page edits
// it: four texts and an optional logo image chosen for upload.
class ShopLetterhead {
public:
    static constexpr qint64 LargestLogo = 2 * 1024 * 1024;
    static constexpr const char *LogoTooLargeText = "Choose a logo smaller than 2 MB.";
    static constexpr const char *LogoPart = "receipt_logo";

    struct Field {
        QString key;
        QString label;
        int longestInput;
    };
    struct Logo {
        QString fileName;
        QByteArray bytes;
    };

    // The four fields in the order the form sends them.
    static const QList<Field> &fields();
    // The extensions the logo dialog offers.
    static QStringList logoExtensions();
    // PNG or JPEG by the file name's extension.
    static QByteArray logoContentType(const QString &fileName);
    static bool acceptsLogoSize(qint64 size) { return size <= LargestLogo; }

    // Each field's text from the platform's branding record; missing or null reads as empty.
    static QHash<QString, QString> textsOf(const Json &record);
    static bool hasLogo(const Json &record) { return json::at(record, "has_logo") == Json(true); }

    // The upload: one text part per field, all four and in order, and the logo's file part when
    // a logo with bytes is chosen.
    static HttpMultipartForm form(const QHash<QString, QString> &texts, const std::optional<Logo> &logo);

    // The line about the logo: the chosen file's name, else whether one is saved.
    static QString logoLine(const std::optional<Logo> &chosen, bool hasLogo);
};
