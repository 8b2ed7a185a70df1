/*
 * Holds a list's JSON text in one block and answers questions about its records from recorded
 * positions. A field read first looks for a column: its slot says that the value is missing, null,
 * kept apart, or at an offset within the record. A field that is no column is found by running
 * simdjson over that record's text. Records are looked up by id with a binary search over a sorted
 * index. The block must keep spare bytes after its text, because simdjson reads past the end of
 * what it parses.
 */
#include "base/util/compact_list.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/util/compact_list_builder.h"
#include "base/util/compact_list_data.h"

// The spare bytes kept by the arena must cover what simdjson may read beyond the text.
static_assert(std::size_t(CompactArena::Padding) >= simdjson::SIMDJSON_PADDING);

// --- CompactArena ---------------------------------------------------------------------------

CompactArena::CompactArena(QByteArray bytes) : m_bytes(std::move(bytes))
{
    // Bytes taken over from a caller may have no spare capacity; this adds the padding without
    // changing the text.
    makeRoom(0);
}

void CompactArena::makeRoom(std::size_t more)
{
    // The padding counts towards the need, so the size limit applies to text and padding together.
    const std::size_t needed = size() + more + std::size_t(Padding);
    // Offsets into the block are 32 bits wide.
    if (needed > std::size_t(UINT32_MAX))
        throw std::length_error("A list larger than 4 GiB cannot be held.");
    // Growing by at least half keeps repeated appends from copying the block each time. With a
    // capacity of 1000, a need of 1100 reserves 1500, while a need of 2000 reserves 2000.
    if (needed > std::size_t(m_bytes.capacity()))
        m_bytes.reserve(qsizetype(std::max(needed, std::size_t(m_bytes.capacity()) * 3 / 2)));
}

void CompactArena::reserve(std::size_t size)
{
    if (size + std::size_t(Padding) > std::size_t(m_bytes.capacity()))
        m_bytes.reserve(qsizetype(size) + Padding);
}

void CompactArena::append(std::string_view bytes)
{
    // Room is made before the append, so that the padding is still free behind the text
    // afterwards.
    makeRoom(bytes.size());
    m_bytes.append(bytes.data(), qsizetype(bytes.size()));
}

void CompactArena::append(char byte)
{
    makeRoom(1);
    m_bytes.append(byte);
}

void CompactArena::shrink()
{
    // A block with little to give back is left alone, which saves copying it.
    if (m_bytes.capacity() <= m_bytes.size() + 2 * Padding)
        return;
    // squeeze() gives up the padding along with the other spare room, so the reserve must follow
    // it.
    m_bytes.squeeze();
    m_bytes.reserve(m_bytes.size() + Padding);
}

// --- CompactListData ------------------------------------------------------------------------

std::string_view CompactListData::raw(std::size_t index) const
{
    // A record ends where the separator before the next one begins, and the last ends before the
    // array's closing bracket. In [{"id":1},{"id":2}] the second record starts at 10 and the size
    // is 19, so it covers bytes 10 to 17.
    const std::size_t begin = starts[index];
    const std::size_t end = index + 1 < starts.size() ? starts[index + 1] - SeparatorSize : arena.size() - 1;
    return std::string_view(arena.data() + begin, end - begin);
}

int CompactListData::columnOf(std::string_view field) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == field)
            return int(i);
    }
    // The callers take -1 to mean that the field must be read from the record's text, except
    // view(), which throws.
    return -1;
}

std::string_view CompactListData::columnText(std::size_t record, std::size_t column, bool *isString) const
{
    // The caller must have ruled out Missing and Null, since neither has any text to point to.
    const compact_slot::Slot value = slot(record, column);
    if (value == compact_slot::Apart) {
        // apart is sorted by record and then column, and must hold an entry for each Apart slot:
        // the search result is used without comparing it with the end.
        const auto found = std::lower_bound(apart.begin(), apart.end(), std::pair(record, column),
                                            [](const CompactApartValue &kept, const auto &wanted) {
                                                return std::pair<std::size_t, std::size_t>(kept.record, kept.column)
                                                       < wanted;
                                            });
        if (isString)
            *isString = found->isString;
        return found->text;
    }
    // The slot is an offset from the start of the record, not of the block.
    return compact_slot::valueAt(arena.data() + starts[record] + value, arena.data() + arena.size(), isString);
}

// --- reading one field from a record's text -------------------------------------------------

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

Json parsedToken(std::string_view text)
{
    return Json::parse(text.begin(), text.end());
}

// Fields read from the record's text in one pass: for each name, the last field of that name,
// as the project's Json reads duplicate names; nothing for a name the record lacks (or for every
// name, when the text is not an object).
std::vector<std::optional<Json>> readFields(const CompactListData &data, std::size_t index,
                                            const std::vector<std::string_view> &fields)
{
    std::vector<std::optional<Json>> found(fields.size());
    // The parser reuses its buffers from call to call but serves one document at a time; one for
    // each thread lets several threads read the list at once.
    thread_local simdjson::ondemand::parser parser;
    const std::string_view raw = data.raw(index);
    const std::size_t offset = std::size_t(raw.data() - data.arena.data());
    simdjson::ondemand::document document;
    // The last argument tells simdjson how many bytes may be read from here, which is more than
    // the record's own length.
    if (parser.iterate(raw.data(), raw.size(), data.arena.readableFrom(offset)).get(document))
        return found;
    simdjson::ondemand::object object;
    if (document.get_object().get(object))
        return found;
    for (auto member : object) {
        std::string_view key;
        // An unreadable key discards the fields already found too, so a caller does not get part
        // of a broken record.
        if (member.unescaped_key().get(key))
            return std::vector<std::optional<Json>>(fields.size());
        // The names asked for should differ: the search stops at the first match, so a repeated
        // name would fill its first place only.
        const auto wanted = std::find(fields.begin(), fields.end(), key);
        if (wanted == fields.end())
            continue;
        // A later field of the same name overwrites this place: {"a":1,"a":2} gives 2.
        std::optional<Json> &slot = found[std::size_t(wanted - fields.begin())];
        simdjson::ondemand::value value = member.value();
        switch (value.type().value_unsafe()) {
        case simdjson::ondemand::json_type::string:
            slot = Json(std::string(value.get_string().value_unsafe()));
            break;
        case simdjson::ondemand::json_type::object:
        case simdjson::ondemand::json_type::array:
            slot = parsedToken(simdjson::to_json_string(value).value_unsafe());
            break;
        default:
            slot = parsedToken(value.raw_json_token());
            break;
        }
    }
    return found;
}

std::optional<Json> readField(const CompactListData &data, std::size_t index, std::string_view field)
{
    return std::move(readFields(data, index, {field}).front());
}

}  // namespace

// --- CompactRecord --------------------------------------------------------------------------

QString CompactRecord::text(std::string_view field) const
{
    const int column = m_data->columnOf(field);
    if (column >= 0) {
        // Missing and null are settled before columnText(), which has no answer for them.
        const compact_slot::Slot slot = m_data->slot(m_index, std::size_t(column));
        if (slot == compact_slot::Missing || slot == compact_slot::Null)
            return QString();
        return fromUtf8(m_data->columnText(m_index, std::size_t(column)));
    }
    return json::text(value(field));
}

std::string_view CompactRecord::view(std::string_view field) const
{
    const int column = m_data->columnOf(field);
    if (column < 0)
        throw std::out_of_range("CompactRecord::view: \"" + std::string(field) + "\" is not a column of this list");
    const compact_slot::Slot slot = m_data->slot(m_index, std::size_t(column));
    // The empty view does not tell a missing or null field from an empty string; isNull() does.
    if (slot == compact_slot::Missing || slot == compact_slot::Null)
        return {};
    return m_data->columnText(m_index, std::size_t(column));
}

bool CompactRecord::isTrue(std::string_view field) const
{
    const int column = m_data->columnOf(field);
    if (column < 0)
        return value(field) == Json(true);
    const compact_slot::Slot slot = m_data->slot(m_index, std::size_t(column));
    if (slot == compact_slot::Missing || slot == compact_slot::Null)
        return false;
    bool isString = false;
    const std::string_view text = m_data->columnText(m_index, std::size_t(column), &isString);
    // The flag keeps the string "true" apart from the boolean, as their texts are equal.
    return !isString && text == "true";
}

bool CompactRecord::isNull(std::string_view field) const
{
    const int column = m_data->columnOf(field);
    if (column < 0)
        return value(field).is_null();
    const compact_slot::Slot slot = m_data->slot(m_index, std::size_t(column));
    return slot == compact_slot::Missing || slot == compact_slot::Null;
}

Json CompactRecord::value(std::string_view field) const
{
    const int column = m_data->columnOf(field);
    if (column >= 0) {
        const compact_slot::Slot slot = m_data->slot(m_index, std::size_t(column));
        if (slot == compact_slot::Missing || slot == compact_slot::Null)
            return Json();
        bool isString = false;
        const std::string_view text = m_data->columnText(m_index, std::size_t(column), &isString);
        // The text alone cannot tell the string "7" from the number 7, so the flag decides before
        // anything is parsed.
        if (isString)
            return Json(std::string(text));
        if (slot != compact_slot::Apart)
            return parsedToken(text);
        // Kept apart as text: objects and unusual numbers are read from the record itself.
    }
    return readField(*m_data, m_index, field).value_or(Json());
}

std::vector<std::optional<Json>> CompactRecord::values(const std::vector<std::string_view> &fields) const
{
    // Unlike value(), this reads the record's text for column fields as well, so for a single
    // column value() is the cheaper call.
    return readFields(*m_data, m_index, fields);
}

Json CompactRecord::json() const
{
    return parsedToken(raw());
}

std::string_view CompactRecord::raw() const
{
    return m_data->raw(m_index);
}

// --- CompactList ----------------------------------------------------------------------------

CompactList::CompactList()
{
    // Every empty list shares one block: emptying a list costs nothing.
    static const CompactList empty = CompactListBuilder(Columns{"id"}).finish();
    // As the block is shared, isSameAs() holds between any two lists made by this constructor.
    m_data = empty.m_data;
}

CompactList CompactList::fromJson(const Json &records, Columns columns)
{
    CompactListBuilder builder(std::move(columns));
    if (records.is_array()) {
        for (const Json &record : records)
            builder.add(record);
    }
    return builder.finish();
}

std::size_t CompactList::size() const
{
    return m_data->size();
}

const CompactList::Columns &CompactList::columns() const
{
    return m_data->columns;
}

std::size_t CompactList::heldBytes() const
{
    const CompactListData &data = *m_data;
    // Capacity is counted rather than size, so reserved but unused room is included. The column
    // names are left out of the sum.
    const auto vectorBytes = [](const auto &vector) { return vector.capacity() * sizeof(vector[0]); };
    std::size_t bytes = sizeof(CompactListData) + std::size_t(data.arena.bytes().capacity()) + vectorBytes(data.starts)
        + vectorBytes(data.columnSlots) + vectorBytes(data.apart) + vectorBytes(data.byId);
    for (const CompactApartValue &value : data.apart)
        bytes += value.text.capacity();
    return bytes;
}

std::optional<std::size_t> CompactList::indexOf(std::string_view id) const
{
    const CompactListData &data = *m_data;
    const auto idOf = [&data](std::uint32_t index) -> std::string_view {
        // Column 0 is the id. A missing or null one compares as empty text, which keeps the
        // comparison defined for such a record.
        const compact_slot::Slot slot = data.slot(index, 0);
        if (slot == compact_slot::Missing || slot == compact_slot::Null)
            return {};
        return data.columnText(index, 0);
    };
    // byId holds record numbers ordered by id text, compared as bytes: "10" comes before "9".
    // Among equal ids the search stops at the first in byId, so they must stay in list order there
    // for the first record to be the one found.
    const auto found = std::lower_bound(data.byId.begin(), data.byId.end(), id,
                                        [&idOf](std::uint32_t index, std::string_view wanted) {
                                            return idOf(index) < wanted;
                                        });
    // For an absent id the search stops at the next greater one, so equality must be checked:
    // looking for "b" among "a" and "c" lands on "c".
    if (found == data.byId.end() || idOf(*found) != id)
        return std::nullopt;
    return *found;
}

std::optional<std::size_t> CompactList::indexOf(const QString &id) const
{
    // The bytes need a name of their own, because the view passed on points into them.
    const QByteArray utf8 = id.toUtf8();
    return indexOf(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

std::optional<CompactRecord> CompactList::find(std::string_view id) const
{
    if (const std::optional<std::size_t> index = indexOf(id))
        return (*this)[*index];
    return std::nullopt;
}

std::optional<CompactRecord> CompactList::find(const QString &id) const
{
    if (const std::optional<std::size_t> index = indexOf(id))
        return (*this)[*index];
    return std::nullopt;
}

QByteArray CompactList::text() const
{
    // QByteArray shares its data until written to, so a caller that changes the result gets its
    // own copy and the list stays as it was.
    return m_data->arena.bytes();
}

Json CompactList::toJson() const
{
    const QByteArray &all = m_data->arena.bytes();
    // This builds a Json for the whole list at once; for a few records, find() or json() on a
    // record costs far less.
    return Json::parse(all.begin(), all.end());
}
