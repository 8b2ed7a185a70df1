#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <stdexcept>

// The zip archive that carries a business from the cloud to an engine, built and read in
// memory. Entry names are only looked up, never used as file paths.
namespace snapshot_archive {

// Raised for bytes that are not a readable archive or that break the limits below.
class ArchiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most an archive may unpack to, in all; a larger one is refused before it is read.
constexpr qint64 MaxUnpackedBytes = 512LL * 1024 * 1024;

// Entries in the given order: name and contents.
using Entries = QList<QPair<QString, QByteArray>>;

QByteArray write(const Entries &entries);
Entries read(const QByteArray &archive);

}  // namespace snapshot_archive
