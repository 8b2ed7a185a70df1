#pragma once

#include "base/platform/sqlite_library.h"

// SQLite through Qt's SQLite driver.
class QtSqliteLibrary : public SqliteLibrary {
public:
    QString driverName() const override;
    bool isAvailable() const override;
};
