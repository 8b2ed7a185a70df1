#pragma once

// The storage behind a CompactList, shared by the list (reading) and its builder (making).
// Nothing outside those two includes this.

#include <cstdint>
#include <QByteArray>

#include <cstdlib>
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

// Where a column's value lies in its record, in 32 bits: the offset from the record's start in
// the high half and the length in the low half. A string's slot covers its text between the
// quotes (only strings without escapes; the byte before it is the opening quote), any other
// value its JSON token. Values that do not fit (escaped strings, numbers whose text differs
// from the way Json writes them, objects, records over 64 KiB) are kept as text apart.
namespace compact_slot {
constexpr std::uint32_t Special = 0xFFFFu;
constexpr std::uint32_t Missing = Special << 16 | 0;
constexpr std::uint32_t Null = Special << 16 | 1;
constexpr std::uint32_t Apart = Special << 16 | 2;

inline std::uint32_t make(std::size_t offset, std::size_t length)
{
    return std::uint32_t(offset) << 16 | std::uint32_t(length);
}
inline bool fits(std::size_t offset, std::size_t length)
{
    return offset < Special && length < Special;
}
inline std::size_t offset(std::uint32_t slot) { return slot >> 16; }
inline std::size_t length(std::uint32_t slot) { return slot & 0xFFFFu; }
inline bool isSpecial(std::uint32_t slot) { return (slot >> 16) == Special; }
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
    std::vector<std::uint32_t> columnSlots;  // records x columns
    std::vector<CompactApartValue> apart;  // ordered by record, then column
    std::vector<std::uint32_t> byId;  // record indexes ordered by id text, then list order

    std::size_t size() const { return starts.size(); }
    std::string_view raw(std::size_t index) const;
    // The column's index, or -1.
    int columnOf(std::string_view field) const;
    // The column value's text, and whether the value is a string, for a slot that is not
    // missing or null.
    std::string_view columnText(std::size_t record, std::size_t column, bool *isString = nullptr) const;
    std::uint32_t slot(std::size_t record, std::size_t column) const
    {
        return columnSlots[record * columns.size() + column];
    }
};
