#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/platform/platform_error.h"

// Raised when the operating system's protected store cannot be reached or refuses a request.
class SecureStoreError : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// The per-user protected key-value store of the operating system, for small texts: the saved
// sign-in, tokens and small settings. Keys are opaque to callers of the store; an
// implementation never turns a key into a file name and never logs a value.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The value under key, or nothing when the key holds nothing.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};
