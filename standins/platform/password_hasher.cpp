/*
 * Turns a password into a salted digest and checks a password against a stored one. Both go
 * through derive, so they share the same iteration count and key length.
 */
#include "password_hasher.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace {

// Neither number is kept in a Digest, so changing one makes verify refuse digests made before.
constexpr int iterations = 20000;
constexpr int keyLength = 32;

}  // namespace

QByteArray PasswordHasher::derive(const QString &password, const QByteArray &salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, keyLength);
}

PasswordHasher::Digest PasswordHasher::hash(const QString &password)
{
    // A new random salt per call gives equal passwords different digests.
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return {salt, derive(password, salt)};
}

bool PasswordHasher::verify(const QString &password, const Digest &stored)
{
    const QByteArray candidate = derive(password, stored.salt);
    if (candidate.size() != stored.hash.size())
        return false;
    // Compare every byte, so the time taken does not tell how much of the digest matched.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        difference |= static_cast<unsigned char>(candidate.at(i) ^ stored.hash.at(i));
    return difference == 0;
}
