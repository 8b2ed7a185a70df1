#pragma once

#include "base/platform/secure_store.h"

// The SecureStore on the operating system's keyring (the Secret Service on Linux, the
// credential store on Windows) through QtKeychain. Each key is one keyring entry of the
// service "TAVOLY POS"; values never reach a log.
class KeychainSecureStore : public SecureStore {
public:
    static constexpr const char *ServiceName = "TAVOLY POS";

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};
