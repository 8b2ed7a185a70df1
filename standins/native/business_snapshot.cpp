/*
 * Converts a business snapshot to and from named archive entries, leaving the zip format itself to
 * snapshot_archive. Packing writes the manifest first and then one entry per kind; unpacking
 * accepts the entries in whatever order they come and checks the manifest's presence and format at
 * the end. Both directions apply the same rule to kind names, and what breaks a rule here is
 * reported as an ArchiveError.
 */
#include "native/business_snapshot.h"

#include <QRegularExpression>

#include "native/snapshot_archive.h"

using snapshot_archive::ArchiveError;

namespace {

const QString ManifestName = QStringLiteral("manifest.json");
const QString RecordsPrefix = QStringLiteral("records/");
const QString JsonSuffix = QStringLiteral(".json");

// Parses with exceptions turned off, so bad JSON shows up as a discarded value and reaches the
// caller as an ArchiveError naming the entry.
Json parseEntry(const QString &name, const QByteArray &contents)
{
    Json value = Json::parse(contents.constBegin(), contents.constEnd(), nullptr, false);
    if (value.is_discarded())
        throw ArchiveError(name.toStdString() + " is not JSON.");
    return value;
}

}  // namespace

// Neither a slash nor a dot can match, so a kind cannot add a path level or a second suffix to its
// entry name.
bool BusinessSnapshot::isPlainKind(const QString &kind)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_-]{0,63}$"));
    return pattern.match(kind).hasMatch();
}

QByteArray BusinessSnapshot::toArchive() const
{
    snapshot_archive::Entries entries;
    entries.append({ManifestName, json_value::toBytes(manifest)});
    for (const auto &[kind, records] : kinds) {
        if (!isPlainKind(kind))
            throw ArchiveError("Not a plain record kind: " + kind.toStdString());
        entries.append({RecordsPrefix + kind + JsonSuffix, records});
    }
    return snapshot_archive::write(entries);
}

BusinessSnapshot BusinessSnapshot::fromArchive(const QByteArray &archive)
{
    BusinessSnapshot snapshot;
    bool manifestSeen = false;
    for (const auto &[name, contents] : snapshot_archive::read(archive)) {
        if (name == ManifestName) {
            snapshot.manifest = parseEntry(name, contents);
            manifestSeen = true;
            continue;
        }
        if (!name.startsWith(RecordsPrefix) || !name.endsWith(JsonSuffix))
            throw ArchiveError("Unexpected entry " + name.toStdString() + " in the snapshot.");
        // Cuts off both ends: "records/sales.json" has 18 characters, and less 8 and 5 that leaves
        // the 5 of "sales". "records/.json" leaves an empty kind, which isPlainKind refuses.
        const QString kind = name.mid(RecordsPrefix.size(),
                                      name.size() - RecordsPrefix.size() - JsonSuffix.size());
        if (!isPlainKind(kind))
            throw ArchiveError("Unexpected entry " + name.toStdString() + " in the snapshot.");
        // Read record by record by whoever stores them; here only its outline is checked.
        const QByteArray records = contents.trimmed();
        if (!records.startsWith('[') || !records.endsWith(']'))
            throw ArchiveError(name.toStdString() + " is not a list of records.");
        snapshot.kinds.append({kind, records});
    }
    // The flag is needed because a new snapshot already holds an empty object as its manifest,
    // which would pass the object check alone.
    if (!manifestSeen || !snapshot.manifest.is_object())
        throw ArchiveError("The snapshot has no manifest.");
    // A manifest without "format" counts as 0 and is refused too.
    if (snapshot.manifest.value("format", 0) != Format)
        throw ArchiveError("The snapshot is of an unknown format.");
    return snapshot;
}
