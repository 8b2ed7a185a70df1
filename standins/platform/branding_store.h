#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/sqlite_database.h"

// The letterhead the platform prints on a business's receipts and reports: contact e-mail and
// phone, address, a thank-you line and a logo image, kept with its bytes.
class BrandingStore {
public:
    // The four letterhead keys, in the order the record lists them.
    static const QStringList &textKeys();

    struct Logo {
        QString fileName;
        QByteArray contentType;
        QByteArray bytes;
    };

    explicit BrandingStore(SqliteDatabase &db);

    // {"contact_email", "contact_phone", "receipt_address", "receipt_footer", "has_logo"}.
    Json record(const QString &business) const;
    std::optional<Logo> logo(const QString &business) const;
    // How many saves brought a logo along.
    qint64 logoUploads(const QString &business) const;

    // Stores the texts given (keys not given keep theirs) and, when given, a new logo.
    void save(const QString &business, const Json &texts, const std::optional<Logo> &logo);

private:
    Json sampleTexts(const QString &business) const;

    SqliteDatabase &m_db;
};
