#pragma once

#include <QString>
#include <QStringList>

#include "common/json_value.h"
#include "common/record_store.h"
#include "common/sqlite_database.h"

// What the platform tells the application about how a business works and looks:
// - the workspace map {"modules", "presentation", "branch_modules"}: the modules the business
//   has switched on (they decide which desks the shell offers), its presentation, and the
//   modules each branch runs;
// - the presentation {"accent", "revision", "palettes", "widgets", "available_widgets",
//   "industry"}: the accent colour and dashboard widgets, chosen by an administrator from the
//   palettes and widgets offered. Every saved change moves the revision on by one.
//
// The sample businesses have their modules switched on by name; any other business runs none.
class WorkspaceStore {
public:
    WorkspaceStore(SqliteDatabase &db, const RecordStore &records);

    Json workspaceMap(const QString &business) const;
    Json presentation(const QString &business) const;
    qint64 presentationRevision(const QString &business) const;

    // Stores a checked change under the next revision and answers the new presentation.
    Json savePresentation(const QString &business, const QString &accent, const QStringList &widgets,
                          const QString &reason, qint64 userId, const QString &at);

    // accent (#RRGGBB) -> palette name, and widget key -> widget name, in the order offered.
    static const Json &palettes();
    static const Json &availableWidgets();

private:
    struct Stored {
        QString accent;
        QStringList widgets;
        qint64 revision = 1;
    };

    QString businessName(const QString &business) const;
    QStringList modulesOf(const QString &business) const;
    Json branchModules(const QString &business, const QStringList &modules) const;
    Stored stored(const QString &business) const;

    SqliteDatabase &m_db;
    const RecordStore &m_records;
};
