/*
 * Translates the shop letterhead between the platform's JSON record, the page's texts and the
 * multipart upload. The table in fields() drives both directions: textsOf() reads by its keys and
 * form() writes by them, so the two cannot drift apart. Apart from that constant table no state is
 * kept.
 */
#include "base/account/shop_letterhead.h"

#include <QFileInfo>

const QList<ShopLetterhead::Field> &ShopLetterhead::fields()
{
    static const QList<Field> all = {
        {QStringLiteral("contact_email"), QStringLiteral("Shop email"), 480},
        {QStringLiteral("contact_phone"), QStringLiteral("Shop phone"), 80},
        {QStringLiteral("receipt_address"), QStringLiteral("Shop address"), 480},
        {QStringLiteral("receipt_footer"), QStringLiteral("Receipt thank-you message"), 480},
    };
    return all;
}

QStringList ShopLetterhead::logoExtensions()
{
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg")};
}

QByteArray ShopLetterhead::logoContentType(const QString &fileName)
{
    // Only the part after the last dot counts, in either case: "shop.final.PNG" gives "png". The
    // bytes are not looked at.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("png"))
        return "image/png";
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

QHash<QString, QString> ShopLetterhead::textsOf(const Json &record)
{
    QHash<QString, QString> texts;
    for (const Field &field : fields())
        texts.insert(field.key, json::textAt(record, field.key.toLatin1().constData()));
    return texts;
}

HttpMultipartForm ShopLetterhead::form(const QHash<QString, QString> &texts, const std::optional<Logo> &logo)
{
    HttpMultipartForm form;
    // A key absent from texts is still sent, as an empty text.
    for (const Field &field : fields())
        form.addText(field.key, texts.value(field.key));
    // AccountModel::saveLetterhead() makes the same test to decide whether a logo was uploaded;
    // the two must stay alike.
    if (logo && !logo->bytes.isEmpty())
        form.addFile(QString::fromLatin1(LogoPart), logo->fileName, logo->bytes,
                     logoContentType(logo->fileName));
    return form;
}

QString ShopLetterhead::logoLine(const std::optional<Logo> &chosen, bool hasLogo)
{
    if (chosen)
        return chosen->fileName;
    return hasLogo ? QStringLiteral("Shop logo is saved") : QStringLiteral("No shop logo saved");
}
