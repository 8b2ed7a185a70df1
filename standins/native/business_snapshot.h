#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "common/json_value.h"

// A business as the cloud hands it to an engine: a manifest and the records of every kind,
// packed as a zip archive with the entries "manifest.json" and "records/<kind>.json" (a JSON
// array each). The manifest holds "format", "business" ({id, name, currency}), "cursor" (the
// cloud's revision of these records), "members" ([{user, role}]) and "exported_at".
struct BusinessSnapshot {
    static constexpr int Format = 1;

    Json manifest = Json::object();
    // Each kind's records as the text of a JSON array, kept as written: a snapshot of 100,000
    // records is packed and unpacked without reading every record.
    QList<QPair<QString, QByteArray>> kinds;

    QByteArray toArchive() const;
    // Throws snapshot_archive::ArchiveError for an archive that is not a snapshot.
    static BusinessSnapshot fromArchive(const QByteArray &archive);

    // Kind names become entry names; only plain lower-case names are accepted either way.
    static bool isPlainKind(const QString &kind);
};
