/*
 * Answers reads and writes of a business's letterhead over HTTP. A request is first turned into a
 * caller with a business, a posted form is then checked field by field, and the result goes to
 * BrandingStore, whose record is also the answer. The class keeps nothing between requests beyond
 * references to the server and the stores, so those must outlive it, and install() has to run
 * before a route exists.
 */
#include "branding_endpoints.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "common/http_error.h"

#include "multipart_form.h"
#include "platform_caller.h"

namespace {

constexpr const char *LogoField = "receipt_logo";

// The longest text each letterhead field takes.
qsizetype longestOf(const QString &key)
{
    // QString::size() counts UTF-16 units, so a character outside the basic plane, such as an
    // emoji, uses up two of the 80 or 480.
    return key == QLatin1String("contact_phone") ? 80 : 480;
}

// The image type the bytes themselves show; a name or a declared type can say anything.
QByteArray imageTypeOf(const QByteArray &bytes)
{
    // Neither signature holds a zero byte, so a plain C string literal carries it whole.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg";
    // Empty means neither signature matched; saveLetterhead() turns that into a field error.
    return {};
}

// The file name without any folder a client may have put in front of it.
QString plainFileName(const QString &name)
{
    // lastIndexOf() gives -1 when the character is absent, so a bare name starts at 0 and stays
    // whole. For "a/b\c.png" the positions are 1 and 3, and mid(4) leaves "c.png".
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return name.mid(slash + 1).left(200);
}

}  // namespace

BrandingEndpoints::BrandingEndpoints(StandinServer &server, AccountStore &accounts, TokenStore &tokens,
                                     BrandingStore &branding)
    : m_server(server), m_accounts(accounts), m_tokens(tokens), m_branding(branding)
{
}

void BrandingEndpoints::install()
{
    HttpRouter &router = m_server.router();
    router.add({"GET"}, QStringLiteral("/api/business-branding/"),
               [this](const HttpRequest &request) { return letterhead(request); });
    router.add({"POST"}, QStringLiteral("/api/business-branding/"),
               [this](const HttpRequest &request) { return saveLetterhead(request); });
    // Without control enabled the test route is never registered.
    if (m_server.controlEnabled())
        StandinServer::addControlRoute(m_server.controlRouter(), {"GET"},
                                       QStringLiteral("/__control/business-branding"),
                                       [this](const HttpRequest &request) { return storedForTests(request); });
}

HttpReply BrandingEndpoints::letterhead(const HttpRequest &request)
{
    const PlatformCaller caller = PlatformCaller::member(request, m_accounts, m_tokens);
    return HttpReply::json(200, m_branding.record(caller.business));
}

HttpReply BrandingEndpoints::saveLetterhead(const HttpRequest &request)
{
    // Resolved before the body is parsed, so a caller's rights are settled ahead of any complaint
    // about the form.
    const PlatformCaller caller = PlatformCaller::administrator(
        request, m_accounts, m_tokens, QStringLiteral("Only administrators can change the shop letterhead."));
    const std::optional<MultipartForm> form = MultipartForm::parse(request.header("Content-Type"), request.body());
    if (!form)
        throw HttpError::detail(400, QStringLiteral("Send the letterhead as a multipart form."));

    static const QRegularExpression emailPattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    Json errors = Json::object();
    Json texts = Json::object();
    // Errors are gathered per field instead of stopping at the first, so one answer can name
    // several. Parts with other names are ignored.
    for (const QString &key : BrandingStore::textKeys()) {
        const MultipartForm::Part *part = form->part(key);
        // A missing part leaves the stored text alone, whereas a part sent empty passes the checks
        // and overwrites it with "".
        if (!part)
            continue;
        const QString value = QString::fromUtf8(part->data).trimmed();
        const std::string name = key.toStdString();
        // fromUtf8() puts U+FFFD in place of invalid bytes, so finding that character reveals data
        // that was not UTF-8.
        if (part->isFile() || value.contains(QChar::ReplacementCharacter))
            errors[name] = Json::array({"Send this field as text."});
        else if (value.size() > longestOf(key))
            errors[name] = Json::array({QStringLiteral("Ensure this field has no more than %1 characters.")
                                            .arg(longestOf(key)).toStdString()});
        else if (key == QLatin1String("contact_email") && !value.isEmpty() && !emailPattern.match(value).hasMatch())
            errors[name] = Json::array({"Enter a valid email address."});
        else
            texts[name] = value.toStdString();
    }

    std::optional<BrandingStore::Logo> logo;
    if (const MultipartForm::Part *part = form->part(QString::fromLatin1(LogoField))) {
        const QByteArray type = imageTypeOf(part->data);
        if (!part->isFile())
            errors[LogoField] = Json::array({"The submitted data was not a file."});
        else if (part->data.size() > LargestLogo)
            errors[LogoField] = Json::array({"The logo must be at most 2 MB."});
        else if (type.isEmpty())
            errors[LogoField] = Json::array({"Upload a PNG or JPEG image."});
        else
            logo = BrandingStore::Logo{plainFileName(part->fileName), type, part->data};
    }
    // Nothing has been stored yet, so one bad field keeps the whole form out, valid fields and
    // logo included.
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);

    m_branding.save(caller.business, texts, logo);
    return HttpReply::json(200, m_branding.record(caller.business));
}

HttpReply BrandingEndpoints::storedForTests(const HttpRequest &request)
{
    // The business comes from the query here, not from a caller's token.
    const QString business = request.queryValue(QStringLiteral("business"));
    Json stored = m_branding.record(business);
    const std::optional<BrandingStore::Logo> logo = m_branding.logo(business);
    // The four logo fields are present even without a logo, as null, so a test can tell "none"
    // from a missing key.
    stored["logo_name"] = logo ? Json(logo->fileName.toStdString()) : Json();
    stored["logo_type"] = logo ? Json(logo->contentType.toStdString()) : Json();
    stored["logo_size"] = logo ? Json(logo->bytes.size()) : Json();
    stored["logo_sha256"] = logo ? Json(QCryptographicHash::hash(logo->bytes, QCryptographicHash::Sha256)
                                            .toHex().toStdString())
                                 : Json();
    stored["logo_uploads"] = m_branding.logoUploads(business);
    return HttpReply::json(200, stored);
}
