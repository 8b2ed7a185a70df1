/*
 * Signs JSON payloads with Ed25519 through OpenSSL and checks them again. Signing serialises the
 * payload once and puts those bytes, as Base64, beside their signature; verifying decodes the same
 * bytes, checks the signature over them and only then parses them. A grant from a request header
 * is first unwrapped by fromHeader, whose result still has to go through verify. Bad keys and
 * OpenSSL setup failures throw KeyError, while a grant that does not hold gives an empty result.
 */
#include "native/native_grant.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <memory>

namespace native_grant {

const char *const DefaultPrivateKey = "TdQi0CMyWz5F7t271V3G2Sxcz3rzKyWnCJw9Fep6FEQ=";
const char *const DefaultPublicKey = "Wk0rX6LHRXdDEfcsiFci3CXPI/BFISDCO/zYoVbf+ig=";

namespace {

constexpr const char *Format = "tavoly-native-grant-1";

// The deleters let the unique_ptr aliases below release OpenSSL objects on every way out,
// including the throws.
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// Trims first, so a key read with a trailing line break still works; other characters outside
// Base64 are refused instead of skipped. The length check matters because the callers pass these
// bytes to OpenSSL as a raw key.
QByteArray rawKey(const QByteArray &base64)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        throw KeyError("An Ed25519 key must be the Base64 text of 32 bytes.");
    return decoded.decoded;
}

// The pointer is borrowed from the array, which must stay alive and unchanged while OpenSSL uses
// it.
const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// Gives nothing for empty text as well as for broken Base64, so verify can treat both as a
// malformed grant.
std::optional<QByteArray> base64Field(const Json &grant, const char *key)
{
    const QString text = json_value::stringAt(grant, key);
    if (text.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

}  // namespace

// Hashes the token exactly as given, so a difference in letter case gives a different digest. The
// result is 64 lower-case hex digits.
QString installationDigest(const QByteArray &installationToken)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(installationToken, QCryptographicHash::Sha256).toHex());
}

Json sign(const Json &payload, const QByteArray &privateKeyBase64)
{
    const QByteArray seed = rawKey(privateKeyBase64);
    const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(seed),
                                               static_cast<size_t>(seed.size())));
    const Context context(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; OpenSSL expects a null there and
    // the whole message in one call.
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw KeyError("The signing key could not be loaded.");
    // These bytes are both signed and sent. Serialising a second time for the payload field could
    // differ and break the signature.
    const QByteArray message = json_value::toBytes(payload);
    QByteArray signature(64, '\0');
    // Goes in as the room available, 64 bytes for an Ed25519 signature, and comes back as the
    // bytes written.
    size_t length = static_cast<size_t>(signature.size());
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       bytesOf(message), static_cast<size_t>(message.size()))
        != 1)
        throw KeyError("The grant could not be signed.");
    signature.resize(static_cast<qsizetype>(length));

    Json grant = Json::object();
    grant["format"] = Format;
    grant["payload"] = message.toBase64().toStdString();
    grant["signature"] = signature.toBase64().toStdString();
    return grant;
}

// Derives the public half from the seed, so a replaced private key needs no separately stored
// partner to find the matching public key.
QByteArray publicKeyOf(const QByteArray &privateKeyBase64)
{
    const QByteArray seed = rawKey(privateKeyBase64);
    const Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(seed),
                                               static_cast<size_t>(seed.size())));
    QByteArray raw(32, '\0');
    size_t length = static_cast<size_t>(raw.size());
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &length) != 1
        || length != 32)
        throw KeyError("The signing key could not be loaded.");
    return raw.toBase64();
}

// The format and both fields are checked before the key is loaded, so a malformed grant gives
// nothing even when the key is unusable. A bad key throws instead, which keeps a wrong setting
// apart from a wrong grant.
std::optional<Json> verify(const Json &grant, const QByteArray &publicKeyBase64)
{
    if (json_value::stringAt(grant, "format") != QLatin1String(Format))
        return std::nullopt;
    const std::optional<QByteArray> message = base64Field(grant, "payload");
    const std::optional<QByteArray> signature = base64Field(grant, "signature");
    if (!message || !signature)
        return std::nullopt;

    const QByteArray raw = rawKey(publicKeyBase64);
    const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(raw),
                                              static_cast<size_t>(raw.size())));
    const Context context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw KeyError("The verification key could not be loaded.");
    // Only 1 means the signature holds; 0 and negative results both count as a refusal.
    if (EVP_DigestVerify(context.get(), bytesOf(*signature), static_cast<size_t>(signature->size()),
                         bytesOf(*message), static_cast<size_t>(message->size()))
        != 1)
        return std::nullopt;

    Json payload = Json::parse(message->constBegin(), message->constEnd(), nullptr, false);
    if (!payload.is_object())
        return std::nullopt;
    return payload;
}

std::optional<Json> fromHeader(const QByteArray &header)
{
    const auto decoded = QByteArray::fromBase64Encoding(header.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    Json grant = Json::parse(decoded.decoded.constBegin(), decoded.decoded.constEnd(), nullptr, false);
    if (!grant.is_object())
        return std::nullopt;
    return grant;
}

}  // namespace native_grant
