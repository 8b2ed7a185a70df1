/*
 * Names Qt's SQLite driver and asks QSqlDatabase whether that driver is available.
 */
#include "plugins/qt_sqlite_library.h"

#include <QSqlDatabase>

QString QtSqliteLibrary::driverName() const
{
    return QStringLiteral("QSQLITE");
}

bool QtSqliteLibrary::isAvailable() const
{
    return QSqlDatabase::isDriverAvailable(driverName());
}
