#pragma once

// The storage behind a CompactList, shared by the list (reading) and its builder (making).
// Nothing outside those two includes this.

#include <cstdint>
#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/util/compact_list.h"

// The records' JSON text as one block, "[record,\nrecord,\n...record]", followed by the padding
// the JSON parser may read past the end of its input. Records never hold a line break of their
// own (JSON strings cannot), so the block splits into records at its line breaks without being
// parsed again: the local cache keeps the block as it is and reads it back that way.
//
// Kept in a QByteArray so the local store writes and reads it without a copy; it grows with
// realloc, which for a block of tens of megabytes moves pages instead of copying them.
class CompactArena {
public:
    // Bytes after the text that the parser may read (at least simdjson's SIMDJSON_PADDING).
    static constexpr qsizetype Padding = 64;

    CompactArena() = default;
    // Takes a block written by bytes() before.
    explicit CompactArena(QByteArray bytes);

    const char *data() const { return m_bytes.constData(); }
    std::size_t size() const { return std::size_t(m_bytes.size()); }
    // Bytes readable from offset on, padding included.
    std::size_t readableFrom(std::size_t offset) const { return std::size_t(m_bytes.capacity()) - offset; }
    const QByteArray &bytes() const { return m_bytes; }

    void reserve(std::size_t size);
    void append(std::string_view bytes);
    void append(char byte);
    void dropLast(std::size_t count) { m_bytes.chop(qsizetype(count)); }
    // Keeps only the padding beyond the text.
    void shrink();

private:
    void makeRoom(std::size_t more);

    QByteArray m_bytes;
};

// Where a column's value lies in its record, in 16 bits: the offset from the record's start.
// Its end is found again when read (the value is short and the bytes are at hand), which halves
// what every column costs a record: a string's slot points at its text just after the opening
// quote (only strings without escapes, so the next quote closes it), any other value's at its
// JSON token, which ends at the first comma, brace, bracket or space. Values that do not fit
// (escaped strings, numbers whose text differs from the way Json writes them, objects, values
// beyond a record's first 64 KiB) are kept as text apart.
namespace compact_slot {
using Slot = std::uint16_t;
constexpr Slot Missing = 0xFFFFu;
constexpr Slot Null = 0xFFFEu;
constexpr Slot Apart = 0xFFFDu;

inline bool fits(std::size_t offset) { return offset < Apart; }
inline Slot make(std::size_t offset) { return Slot(offset); }

// The value's text beginning at text, in a block that ends at end (well after the record).
inline std::string_view valueAt(const char *text, const char *end, bool *isString)
{
    const bool string = text[-1] == '"';
    if (isString)
        *isString = string;
    const char *after = text;
    if (string) {
        after = static_cast<const char *>(std::memchr(text, '"', std::size_t(end - text)));
        if (!after)
            after = end;
    } else {
        while (after < end && *after != ',' && *after != '}' && *after != ']' && *after != ' ' && *after != '\n'
               && *after != '\r' && *after != '\t')
            ++after;
    }
    return std::string_view(text, std::size_t(after - text));
}
}  // namespace compact_slot

// A column value kept apart from the record's text, as its text (json::text's meaning).
struct CompactApartValue {
    std::uint32_t record;
    std::uint32_t column;
    bool isString;
    std::string text;
};

struct CompactListData {
    CompactList::Columns columns;
    CompactArena arena;
    std::vector<std::uint32_t> starts;  // where each record begins in the arena
    // The arena ends with "]" and separates records by ",\n".
    static constexpr std::size_t SeparatorSize = 2;
    std::vector<compact_slot::Slot> columnSlots;  // records x columns
    std::vector<CompactApartValue> apart;  // ordered by record, then column
    std::vector<std::uint32_t> byId;  // record indexes ordered by id text, then list order

    std::size_t size() const { return starts.size(); }
    std::string_view raw(std::size_t index) const;
    // The column's index, or -1.
    int columnOf(std::string_view field) const;
    // The column value's text, and whether the value is a string, for a slot that is not
    // missing or null.
    std::string_view columnText(std::size_t record, std::size_t column, bool *isString = nullptr) const;
    compact_slot::Slot slot(std::size_t record, std::size_t column) const
    {
        return columnSlots[record * columns.size() + column];
    }
};
