#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

#include "common/json_value.h"

// The cloud's permission for one installation's engine to act for one business: a JSON payload
// signed with Ed25519. The payload travels as the Base64 of its exact bytes, so the signature
// holds however the grant object is re-serialised on its way through the application.
//
//     {"format": "tavoly-native-grant-1", "payload": "<Base64>", "signature": "<Base64>"}
//
// Payload: {"business", "installation" (SHA-256 hex of the installation token), "user", "role",
// "issued_at", "expires_at" (milliseconds since the epoch)}.
namespace native_grant {

// The stand-in platform's default signing key pair (Base64 of the raw 32-byte Ed25519 seed and
// public key). A development key: both programs let a setting replace it.
extern const char *const DefaultPrivateKey;
extern const char *const DefaultPublicKey;

// Raised for a key that is not the Base64 of 32 bytes, or when OpenSSL fails.
class KeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString installationDigest(const QByteArray &installationToken);

Json sign(const Json &payload, const QByteArray &privateKeyBase64);

// The Base64 public key that belongs to a Base64 private key.
QByteArray publicKeyOf(const QByteArray &privateKeyBase64);

// The payload of a grant whose signature the public key confirms; nothing when the grant is
// malformed or its signature does not hold. Expiry and business are the caller's to check.
std::optional<Json> verify(const Json &grant, const QByteArray &publicKeyBase64);

// The grant as the X-Native-Grant header carries it: Base64 of its JSON text.
std::optional<Json> fromHeader(const QByteArray &header);

}  // namespace native_grant
