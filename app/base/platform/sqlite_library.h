#pragma once

#include <QString>

// The SQLite library as the platform provides it to the application.
class SqliteLibrary {
public:
    virtual ~SqliteLibrary() = default;

    // The Qt SQL driver that reaches this SQLite library.
    virtual QString driverName() const = 0;
    virtual bool isAvailable() const = 0;
};
