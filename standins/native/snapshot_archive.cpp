/*
 * Builds and reads zip archives in memory with libzip. Writing sends the entries into a growable
 * buffer source, closes the archive to complete it and then copies the bytes out; reading opens
 * the given bytes in place and copies out one entry at a time. Most of the care goes into
 * ownership, since libzip takes over a source only when the call it is passed to succeeds.
 * Failures surface as ArchiveError.
 */
#include "native/snapshot_archive.h"

#include <zip.h>

#include <cstdio>
#include <memory>
#include <string>

namespace snapshot_archive {

namespace {

// Pairs the init and fini calls that libzip needs around an error. text() returns a copy because
// the string libzip hands out belongs to the error object.
struct ErrorText {
    zip_error_t error;
    ErrorText() { zip_error_init(&error); }
    ~ErrorText() { zip_error_fini(&error); }
    std::string text() { return zip_error_strerror(&error); }
};

struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

// The loop ends on 0 at the end of the data or on a negative count on failure, so the sign is
// checked afterwards, once the source is closed.
QByteArray readWhole(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        throw ArchiveError("The archive could not be read back.");
    QByteArray bytes;
    char buffer[64 * 1024];
    zip_int64_t count = 0;
    while ((count = zip_source_read(source, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<qsizetype>(count));
    zip_source_close(source);
    if (count < 0)
        throw ArchiveError("The archive could not be read back.");
    return bytes;
}

}  // namespace

QByteArray write(const Entries &entries)
{
    ErrorText error;
    Source buffer(zip_source_buffer_create(nullptr, 0, 0, &error.error));
    if (!buffer)
        throw ArchiveError("Cannot make an archive: " + error.text());
    // The archive takes a reference and gives it up on close; ours keeps the bytes readable.
    zip_source_keep(buffer.get());
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error.error);
    if (!archive) {
        // A failed open takes no reference, so the one added by zip_source_keep is dropped here;
        // the smart pointer drops the other.
        zip_source_free(buffer.get());
        throw ArchiveError("Cannot make an archive: " + error.text());
    }
    for (const auto &[name, contents] : entries) {
        // The contents stay alive in `entries` until zip_close has written them.
        zip_source_t *part = zip_source_buffer(archive, contents.constData(),
                                               static_cast<zip_uint64_t>(contents.size()), 0);
        const QByteArray utf8Name = name.toUtf8();
        const zip_int64_t index = part ? zip_file_add(archive, utf8Name.constData(), part, ZIP_FL_ENC_UTF_8) : -1;
        // Stored, not deflated: the stand-ins serve on loopback, where compressing a business of
        // 80 MB takes seconds and saves nothing worth having.
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0) {
            // The archive owns the part once zip_file_add succeeds. If only the compression call
            // failed, zip_discard releases it, and freeing it here as well would free it twice.
            if (index < 0)
                zip_source_free(part);
            // Copied before the discard, because the message belongs to the archive.
            const std::string text = zip_strerror(archive);
            zip_discard(archive);
            throw ArchiveError("Cannot add " + utf8Name.toStdString() + ": " + text);
        }
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) < 0) {
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw ArchiveError("Cannot finish the archive: " + text);
    }
    return readWhole(buffer.get());
}

Entries read(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw ArchiveError("The archive is empty.");
    ErrorText error;
    // The 0 tells libzip not to free the bytes. It reads them in place, so the caller's array must
    // outlive the archive, which it does within this call.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(),
                                                    static_cast<zip_uint64_t>(bytes.size()), 0,
                                                    &error.error);
    if (!source)
        throw ArchiveError("Cannot read the archive: " + error.text());
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error);
    if (!archive) {
        zip_source_free(source);
        throw ArchiveError("Not a zip archive: " + error.text());
    }
    // Set up only after a successful open, so the throws in the loop below release the archive and
    // its source. Discarding suits an archive that was opened only for reading.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> owner(archive, &zip_discard);

    Entries entries;
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) < 0
            || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            throw ArchiveError("An archive entry cannot be read.");
        // Adds up the declared sizes before anything is allocated for the entry. Two entries of
        // 300 MiB pass singly, but the second brings the total to 600 MiB, above the 512 allowed.
        // Checking the single size as well catches values too large for the signed total.
        total += static_cast<qint64>(stat.size);
        if (stat.size > static_cast<zip_uint64_t>(MaxUnpackedBytes) || total > MaxUnpackedBytes)
            throw ArchiveError("The archive unpacks to more than the allowed size.");
        const QString name = QString::fromUtf8(stat.name);
        if (name.endsWith(QLatin1Char('/')))
            continue;  // a folder entry

        zip_file_t *file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        if (!file)
            throw ArchiveError("Cannot open " + name.toStdString() + " in the archive.");
        QByteArray contents(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file, contents.data(), stat.size);
        zip_fclose(file);
        // The buffer starts uninitialised, so a short read must fail; otherwise its tail would
        // hold arbitrary bytes.
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
            throw ArchiveError("Cannot read " + name.toStdString() + " in the archive.");
        entries.append({name, contents});
    }
    return entries;
}

}  // namespace snapshot_archive
