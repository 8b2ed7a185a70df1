#pragma once

#include <QByteArray>
#include <QString>

// Passwords are kept only as salted PBKDF2-HMAC-SHA256 digests.
class PasswordHasher {
public:
    struct Digest {
        QByteArray salt;
        QByteArray hash;
    };

    static Digest hash(const QString &password);
    static bool verify(const QString &password, const Digest &stored);

private:
    static QByteArray derive(const QString &password, const QByteArray &salt);
};
