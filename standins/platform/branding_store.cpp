/*
 * Keeps each business's letterhead as one SQLite row: the texts as a JSON object, the logo as
 * base64 beside its name and type. Reading lays the saved texts over defaults picked by the
 * business's name, so a business that never saved still has a full record. Saving starts from that
 * same record, which means the first save also writes down the defaults it did not change.
 */
#include "branding_store.h"

#include <QStringList>

namespace {

Json texts(const char *email, const char *phone, const char *address, const char *footer)
{
    Json record = Json::object();
    record["contact_email"] = email;
    record["contact_phone"] = phone;
    record["receipt_address"] = address;
    // A null footer pointer becomes JSON null, distinct from an empty line. The other three
    // arguments must be real strings.
    record["receipt_footer"] = footer ? Json(footer) : Json();
    return record;
}

}  // namespace

const QStringList &BrandingStore::textKeys()
{
    static const QStringList keys = {QStringLiteral("contact_email"), QStringLiteral("contact_phone"),
                                     QStringLiteral("receipt_address"), QStringLiteral("receipt_footer")};
    return keys;
}

BrandingStore::BrandingStore(SqliteDatabase &db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS business_branding ("
              " business TEXT PRIMARY KEY,"
              " texts TEXT NOT NULL,"
              " logo_name TEXT,"
              " logo_type TEXT,"
              " logo_base64 TEXT,"
              " logo_uploads INTEGER NOT NULL DEFAULT 0)");
}

Json BrandingStore::sampleTexts(const QString &business) const
{
    SqliteStatement statement = m_db.prepare("SELECT name FROM businesses WHERE id = ?");
    statement.bind(1, business);
    // An unknown business leaves the name empty, which matches neither sample and ends in four
    // empty texts.
    const QString name = statement.step() ? statement.text(0) : QString();
    if (name == QLatin1String("Sample Shop"))
        return texts("hello@sampleshop.example", "+254 700 100 200", "Main Street 12, Nairobi",
                     "Thank you for shopping with us!");
    // The cafe never set a thank-you line: the platform answers it as null.
    if (name == QLatin1String("Lakeside Cafe"))
        return texts("", "+254 700 300 400", "Lakeside Drive 3, Naivasha", nullptr);
    return texts("", "", "", "");
}

Json BrandingStore::record(const QString &business) const
{
    // Asks whether a logo exists without loading the image itself.
    SqliteStatement statement =
        m_db.prepare("SELECT texts, logo_base64 IS NOT NULL FROM business_branding WHERE business = ?");
    statement.bind(1, business);
    Json record = sampleTexts(business);
    bool hasLogo = false;
    if (statement.step()) {
        const QByteArray stored = statement.bytes(0);
        // The last argument turns parse exceptions off. Unreadable text yields a value that is not
        // an object, so the defaults stay in place.
        const Json saved = Json::parse(stored.constBegin(), stored.constEnd(), nullptr, false);
        for (const QString &key : textKeys()) {
            const std::string name = key.toStdString();
            if (saved.is_object() && saved.contains(name))
                record[name] = saved.at(name);
        }
        hasLogo = statement.integer(1) != 0;
    }
    record["has_logo"] = hasLogo;
    return record;
}

std::optional<BrandingStore::Logo> BrandingStore::logo(const QString &business) const
{
    SqliteStatement statement = m_db.prepare(
        "SELECT logo_name, logo_type, logo_base64 FROM business_branding"
        " WHERE business = ? AND logo_base64 IS NOT NULL");
    statement.bind(1, business);
    if (!statement.step())
        return std::nullopt;
    return Logo{statement.text(0), statement.bytes(1), QByteArray::fromBase64(statement.bytes(2))};
}

qint64 BrandingStore::logoUploads(const QString &business) const
{
    SqliteStatement statement = m_db.prepare("SELECT logo_uploads FROM business_branding WHERE business = ?");
    statement.bind(1, business);
    // A business without a row has had no uploads.
    return statement.step() ? statement.integer(0) : 0;
}

void BrandingStore::save(const QString &business, const Json &texts, const std::optional<Logo> &logo)
{
    // Merging onto the current record keeps the keys not given: with phone "A" and address "B"
    // stored, texts of only phone "C" save "C" and "B".
    Json merged = record(business);
    // has_logo is worked out from the logo column on reading and does not belong among the saved
    // texts.
    merged.erase("has_logo");
    for (const auto &[key, value] : texts.items())
        merged[key] = value;

    SqliteTransaction transaction(m_db);
    // The upsert touches only the texts column of an existing row, so the logo and its counter
    // survive. It also guarantees the row that the UPDATE below needs.
    SqliteStatement ensure = m_db.prepare(
        "INSERT INTO business_branding (business, texts) VALUES (?, ?)"
        " ON CONFLICT (business) DO UPDATE SET texts = excluded.texts");
    ensure.bind(1, business).bind(2, json_value::toBytes(merged));
    ensure.run();
    // Without a new logo the stored one stays, and the counter does not move.
    if (logo) {
        SqliteStatement image = m_db.prepare(
            "UPDATE business_branding SET logo_name = ?, logo_type = ?, logo_base64 = ?,"
            " logo_uploads = logo_uploads + 1 WHERE business = ?");
        image.bind(1, logo->fileName).bind(2, logo->contentType).bind(3, logo->bytes.toBase64()).bind(4, business);
        image.run();
    }
    transaction.commit();
}
