#include "base/util/compact_list_builder.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <simdjson.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/util/compact_list_data.h"
#include "base/util/format_error.h"

namespace ondemand = simdjson::ondemand;

namespace {

// A list of this many records or more that is let go of on the user-interface thread is freed on
// a worker: giving back tens of megabytes takes longer than a frame.
constexpr std::size_t FreeOnWorkerSize = 1000;

const QString NotAListPage = QStringLiteral("The list could not be read: a page is not a list page.");
const QString DamagedList = QStringLiteral("The list could not be read: its records are damaged.");

[[noreturn]] void fail(const QString &text)
{
    throw FormatError(text);
}

void check(simdjson::error_code error, const QString &text)
{
    if (error)
        fail(text);
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A whole number written the way Json writes it back, so its token is already its text.
bool isPlainInteger(std::string_view token)
{
    std::string_view digits = token;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 18 || (digits.front() == '0' && (digits.size() > 1 || token.front() == '-')))
        return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value's text as json::text gives it, for values whose token is not already that text.
std::string jsonText(std::string_view token)
{
    Json value = Json::parse(token.begin(), token.end(), nullptr, false);
    if (value.is_discarded())
        fail(DamagedList);
    return json::text(value).toStdString();
}


// Frees the storage of a list where it does not hold up the user-interface thread.
struct FreeData {
    void operator()(const CompactListData *data) const
    {
        QCoreApplication *application = QCoreApplication::instance();
        if (data->size() < FreeOnWorkerSize || !application || QThread::currentThread() != application->thread()) {
            delete data;
            return;
        }
        QThreadPool::globalInstance()->start([data] { delete data; });
    }
};

// Takes one record apart: its text goes to the arena, its columns are located in it.
class RecordReader {
public:
    explicit RecordReader(CompactListData &data) : m_data(data) {}

    // Adds an element of a parsed array.
    template <typename Element>
    void add(Element &element)
    {
        ondemand::object object;
        bool isObject = false;
        const std::string_view raw = rawOf(element, object, isObject);
        addRaw(raw, object, isObject);
    }

    // Adds one record given as its JSON text, which must hold exactly one value.
    void addText(std::string_view text)
    {
        const simdjson::padded_string padded(text);
        ondemand::document document;
        check(smallParser().iterate(padded).get(document), DamagedList);
        ondemand::object object;
        bool isObject = false;
        const std::string_view raw = rawOf(document, object, isObject);
        if (raw.size() != trimmed(std::string_view(padded.data(), padded.size())).size())
            fail(DamagedList);
        addRaw(raw, object, isObject);
    }

    // Locates the columns of a record already in the arena, reading its text there; the text
    // must hold exactly one value.
    void readColumnsInPlace(std::uint32_t record)
    {
        const std::string_view slice = m_data.raw(record);
        ondemand::document document;
        check(smallParser()
                  .iterate(slice.data(), slice.size(), m_data.arena.readableFrom(m_data.starts[record]))
                  .get(document),
              DamagedList);
        ondemand::object object;
        bool isObject = false;
        const std::string_view raw = rawOf(document, object, isObject);
        if (raw.data() != slice.data() || raw.size() != slice.size())
            fail(DamagedList);
        if (isObject)
            readColumns(object, raw, record);
    }

private:
    static ondemand::parser &smallParser()
    {
        thread_local ondemand::parser parser;
        return parser;
    }

    // The element's whole JSON text; an object is left ready to be read again field by field.
    template <typename Element>
    static std::string_view rawOf(Element &element, ondemand::object &object, bool &isObject)
    {
        ondemand::json_type type;
        check(element.type().get(type), DamagedList);
        std::string_view raw;
        isObject = type == ondemand::json_type::object;
        if (isObject) {
            check(element.get_object().get(object), DamagedList);
            check(object.raw_json().get(raw), DamagedList);
            check(object.reset().error(), DamagedList);
        } else {
            check(simdjson::to_json_string(element).get(raw), DamagedList);
        }
        return trimmed(raw);
    }

    // The record's text goes to the arena and its columns are located in it.
    void addRaw(std::string_view raw, ondemand::object &object, bool isObject)
    {
        if (raw.find('\n') != std::string_view::npos) {
            addMinified(raw);
            return;
        }
        const std::uint32_t record = beginRecord();
        m_data.arena.append(raw);
        if (isObject)
            readColumns(object, raw, record);
    }

    std::uint32_t beginRecord()
    {
        const std::uint32_t record = std::uint32_t(m_data.starts.size());
        if (record > 0)
            m_data.arena.append(",\n");
        m_data.starts.push_back(std::uint32_t(m_data.arena.size()));
        m_data.columnSlots.resize(m_data.columnSlots.size() + m_data.columns.size(), compact_slot::Missing);
        return record;
    }

    // Line breaks separate records in the arena: a record sent with them is kept without its
    // whitespace.
    void addMinified(std::string_view raw)
    {
        std::string compact(raw.size(), '\0');
        std::size_t length = 0;
        check(simdjson::minify(raw.data(), raw.size(), compact.data(), length), DamagedList);
        compact.resize(length);
        addText(compact);
    }

private:
    void readColumns(ondemand::object &object, std::string_view raw, std::uint32_t record)
    {
        compact_slot::Slot *columnSlots = m_data.columnSlots.data() + std::size_t(record) * m_data.columns.size();
        for (auto member : object) {
            std::string_view key;
            check(member.unescaped_key().get(key), DamagedList);
            const int column = m_data.columnOf(key);
            if (column < 0) {
                // Unread values are still checked as they are skipped.
                continue;
            }
            ondemand::value value;
            check(member.value().get(value), DamagedList);
            locate(value, raw, record, std::uint32_t(column), columnSlots[column]);
        }
        // Values kept apart were appended in field order; they are looked up in column order.
        auto first = std::find_if(m_data.apart.rbegin(), m_data.apart.rend(),
                                  [record](const CompactApartValue &kept) { return kept.record != record; });
        std::sort(first.base(), m_data.apart.end(),
                  [](const CompactApartValue &a, const CompactApartValue &b) { return a.column < b.column; });
    }

    void locate(ondemand::value &value, std::string_view raw, std::uint32_t record, std::uint32_t column,
                compact_slot::Slot &slot)
    {
        ondemand::json_type type;
        check(value.type().get(type), DamagedList);
        // A name given twice: the last value counts, as when the record is read as Json.
        if (slot == compact_slot::Apart)
            dropApart(record, column);
        switch (type) {
        case ondemand::json_type::null:
            check(value.is_null().error(), DamagedList);
            slot = compact_slot::Null;
            return;
        case ondemand::json_type::string: {
            const std::string_view token = value.raw_json_token();
            const std::string_view inner = token.substr(1, token.size() - 2);
            std::string_view text;
            if (inner.find('\\') == std::string_view::npos) {
                check(value.get_string().get(text), DamagedList);  // checks the text
                place(inner, raw, record, column, slot, true);
            } else {
                check(value.get_string().get(text), DamagedList);
                keepApart(record, column, slot, true, std::string(text));
            }
            return;
        }
        case ondemand::json_type::number: {
            const std::string_view token = value.raw_json_token();
            if (isPlainInteger(token))
                place(token, raw, record, column, slot, false);
            else
                keepApart(record, column, slot, false, jsonText(token));
            return;
        }
        case ondemand::json_type::boolean: {
            const std::string_view token = value.raw_json_token();
            check(value.get_bool().error(), DamagedList);
            place(token, raw, record, column, slot, false);
            return;
        }
        case ondemand::json_type::object:
        case ondemand::json_type::array: {
            std::string_view whole;
            check(simdjson::to_json_string(value).get(whole), DamagedList);
            keepApart(record, column, slot, false, jsonText(whole));
            return;
        }
        }
    }

    void place(std::string_view text, std::string_view raw, std::uint32_t record, std::uint32_t column,
               compact_slot::Slot &slot, bool isString)
    {
        const std::size_t offset = std::size_t(text.data() - raw.data());
        if (compact_slot::fits(offset))
            slot = compact_slot::make(offset);
        else
            keepApart(record, column, slot, isString, std::string(text));
    }

    void keepApart(std::uint32_t record, std::uint32_t column, compact_slot::Slot &slot, bool isString, std::string text)
    {
        m_data.apart.push_back({record, column, isString, std::move(text)});
        slot = compact_slot::Apart;
    }

    void dropApart(std::uint32_t record, std::uint32_t column)
    {
        for (auto kept = m_data.apart.rbegin(); kept != m_data.apart.rend() && kept->record == record; ++kept) {
            if (kept->column == column) {
                m_data.apart.erase(std::next(kept).base());
                return;
            }
        }
    }

    CompactListData &m_data;
};

// Room for a whole list once its first page shows how big its records are and how many there
// are: the arena then grows once instead of many times.
void reserveFor(CompactListData &data, std::size_t pageBytes, std::size_t pageRecords, std::size_t count)
{
    if (pageRecords == 0 || count <= pageRecords)
        return;
    const double perRecord = double(pageBytes) / double(pageRecords);
    data.arena.reserve(std::size_t(perRecord * double(count) * 1.02) + 1024);
    data.starts.reserve(count);
    data.columnSlots.reserve(count * data.columns.size());
}

// The index by id: the records that have one, ordered by it and then by list order, so a
// lookup finds the first of equal ids.
//
// Sorting by the id texts themselves would compare records lying all over the list's text, one
// cache miss after another (most of the time it takes to make a big list). The first 16 bytes
// of each id are read once, in list order, into a key that sorts as the text does; only ids that
// share those bytes are compared in full.
std::vector<std::uint32_t> idOrder(const CompactListData &data)
{
    struct Key {
        std::uint64_t high;
        std::uint64_t low;
        std::uint32_t index;
    };
    const auto bigEndian = [](std::string_view bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < 8; ++i)
            value = value << 8 | (i < bytes.size() ? std::uint8_t(bytes[i]) : 0u);
        return value;
    };
    const auto idOf = [&data](std::uint32_t index) { return data.columnText(index, 0); };
    std::vector<Key> keys;
    keys.reserve(data.size());
    for (std::uint32_t i = 0; i < data.size(); ++i) {
        const compact_slot::Slot slot = data.slot(i, 0);
        if (slot == compact_slot::Missing || slot == compact_slot::Null)
            continue;
        const std::string_view id = idOf(i);
        keys.push_back({bigEndian(id), bigEndian(id.size() > 8 ? id.substr(8) : std::string_view()), i});
    }
    std::sort(keys.begin(), keys.end(), [&idOf](const Key &a, const Key &b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        // Equal so far ("ab" and "ab\0" too, the padding being zeros): the whole texts decide.
        const std::string_view first = idOf(a.index);
        const std::string_view second = idOf(b.index);
        if (first != second)
            return first < second;
        return a.index < b.index;
    });
    std::vector<std::uint32_t> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.index);
    return order;
}

}  // namespace

struct CompactListBuilder::PageParser {
    ondemand::parser parser;
};

CompactListBuilder::CompactListBuilder(CompactList::Columns columns) : m_data(std::make_unique<CompactListData>())
{
    columns.erase(std::remove(columns.begin(), columns.end(), std::string("id")), columns.end());
    columns.insert(columns.begin(), "id");
    m_data->columns = std::move(columns);
    m_data->arena.append('[');
}

CompactListBuilder::~CompactListBuilder() = default;
CompactListBuilder::CompactListBuilder(CompactListBuilder &&other) noexcept = default;
CompactListBuilder &CompactListBuilder::operator=(CompactListBuilder &&other) noexcept = default;

std::size_t CompactListBuilder::size() const
{
    return m_data->size();
}

void CompactListBuilder::add(const Json &record)
{
    RecordReader(*m_data).addText(json::toBytes(record).toStdString());
}

void CompactListBuilder::add(const CompactRecord &record)
{
    const CompactListData &from = *record.m_data;
    CompactListData &to = *m_data;
    if (from.columns != to.columns) {
        RecordReader(to).addText(record.raw());
        return;
    }
    // Same columns: the text and where its columns lie are copied as they are, nothing is read.
    const std::uint32_t index = std::uint32_t(to.starts.size());
    if (index > 0)
        to.arena.append(",\n");
    to.starts.push_back(std::uint32_t(to.arena.size()));
    to.arena.append(record.raw());
    const std::size_t columns = to.columns.size();
    const auto first = from.columnSlots.begin() + std::ptrdiff_t(record.index() * columns);
    to.columnSlots.insert(to.columnSlots.end(), first, first + std::ptrdiff_t(columns));
    for (std::size_t column = 0; column < columns; ++column) {
        if (from.slot(record.index(), column) != compact_slot::Apart)
            continue;
        bool isString = false;
        const std::string_view text = from.columnText(record.index(), column, &isString);
        to.apart.push_back({index, std::uint32_t(column), isString, std::string(text)});
    }
}

void CompactListBuilder::addPage(QByteArray body, const std::function<void(const NextLink &)> &onNext)
{
    body.reserve(body.size() + CompactArena::Padding);
    // One parser for all pages of the list (they come one after the other), given back with the
    // builder: a parser holds several times the size of the page it read, and one kept per
    // worker thread would hold that for each thread.
    if (!m_pageParser)
        m_pageParser = std::make_unique<PageParser>();
    ondemand::parser &parser = m_pageParser->parser;
    ondemand::document page;
    check(parser.iterate(body.constData(), std::size_t(body.size()), std::size_t(body.capacity())).get(page),
          NotAListPage);
    ondemand::json_type type;
    check(page.type().get(type), NotAListPage);
    ondemand::array results;
    std::size_t count = 0;
    if (type == ondemand::json_type::array) {
        onNext(std::nullopt);
        check(page.get_array().get(results), NotAListPage);
    } else {
        check(type == ondemand::json_type::object ? simdjson::SUCCESS : simdjson::INCORRECT_TYPE, NotAListPage);
        ondemand::value next;
        check(page.find_field_unordered("next").get(next), NotAListPage);
        NextLink link;
        if (!next.is_null()) {
            std::string_view text;
            check(next.get_string().get(text), NotAListPage);
            link = std::string(text);
        }
        onNext(link);
        page.rewind();
        std::uint64_t total = 0;
        if (!page.find_field_unordered("count").get_uint64().get(total))
            count = std::size_t(total);
        page.rewind();
        check(page.find_field_unordered("results").get_array().get(results), NotAListPage);
    }

    const bool firstPage = m_data->size() == 0;
    const std::size_t arenaBefore = m_data->arena.size();
    RecordReader reader(*m_data);
    for (auto element : results) {
        ondemand::value value;
        check(element.get(value), DamagedList);
        reader.add(value);
    }
    if (firstPage)
        reserveFor(*m_data, m_data->arena.size() - arenaBefore, m_data->size(), count);
}

std::optional<CompactListBuilder::NextLink> CompactListBuilder::nextFromHead(std::string_view page)
{
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < page.size() && (page[at] == ' ' || page[at] == '\n' || page[at] == '\r' || page[at] == '\t'))
            ++at;
    };
    const auto take = [&](std::string_view expected) {
        skipSpace();
        if (page.substr(at, expected.size()) != expected)
            return false;
        at += expected.size();
        return true;
    };
    if (!take("{") || !take("\"count\"") || !take(":"))
        return std::nullopt;
    skipSpace();
    const std::size_t digits = at;
    while (at < page.size() && page[at] >= '0' && page[at] <= '9')
        ++at;
    if (at == digits || !take(",") || !take("\"next\"") || !take(":"))
        return std::nullopt;
    skipSpace();
    if (page.substr(at, 4) == "null")
        return NextLink();
    if (!take("\""))
        return std::nullopt;
    const std::size_t end = page.find_first_of("\"\\", at);
    if (end == std::string_view::npos || page[end] != '"')
        return std::nullopt;
    return NextLink(std::string(page.substr(at, end - at)));
}

CompactList CompactListBuilder::finish()
{
    std::unique_ptr<CompactListData> data = std::exchange(m_data, std::make_unique<CompactListData>());
    m_pageParser.reset();
    m_data->columns = data->columns;
    m_data->arena.append('[');
    data->arena.append(']');
    data->arena.shrink();
    data->starts.shrink_to_fit();
    data->columnSlots.shrink_to_fit();

    data->byId = idOrder(*data);
    return CompactList(std::shared_ptr<const CompactListData>(data.release(), FreeData()));
}

CompactList CompactListBuilder::withReplaced(const CompactList &list, const std::map<std::size_t, Json> &replacements)
{
    if (replacements.empty())
        return list;
    CompactListBuilder builder(list.columns());
    for (const CompactRecord record : list) {
        const auto replacement = replacements.find(record.index());
        if (replacement == replacements.end())
            builder.add(record);
        else
            builder.add(replacement->second);
    }
    return builder.finish();
}

CompactList CompactListBuilder::kept(const CompactList &list, const std::function<bool(const CompactRecord &)> &keep)
{
    std::vector<bool> keeps(list.size());
    bool all = true;
    for (const CompactRecord record : list) {
        keeps[record.index()] = keep(record);
        all = all && keeps[record.index()];
    }
    if (all)
        return list;
    CompactListBuilder builder(list.columns());
    for (const CompactRecord record : list) {
        if (keeps[record.index()])
            builder.add(record);
    }
    return builder.finish();
}

CompactList CompactListBuilder::fromText(QByteArray text, CompactList::Columns columns)
{
    static_assert(TextPadding >= CompactArena::Padding);
    const std::string_view whole(text.constData(), std::size_t(text.size()));
    if (whole.size() < 2 || whole.front() != '[' || whole.back() != ']')
        throw FormatError(DamagedList);
    // The arena's own layout (records between "[" and "]", separated by ",\n", no line break
    // elsewhere) is taken over as it is; the records are only read for their columns.
    std::vector<std::uint32_t> starts;
    bool ownLayout = true;
    if (whole.size() > 2) {
        std::size_t begin = 1;
        while (true) {
            starts.push_back(std::uint32_t(begin));
            const std::size_t end = whole.find('\n', begin);
            if (end == std::string_view::npos)
                break;
            if (end < begin + 2 || whole[end - 1] != ',') {
                ownLayout = false;
                break;
            }
            begin = end + 1;
        }
    }
    if (ownLayout) {
        try {
            CompactListBuilder builder(columns);
            CompactListData &data = *builder.m_data;
            data.arena = CompactArena(text);
            data.starts = std::move(starts);
            data.columnSlots.assign(data.starts.size() * data.columns.size(), compact_slot::Missing);
            RecordReader reader(data);
            for (std::uint32_t i = 0; i < data.starts.size(); ++i)
                reader.readColumnsInPlace(i);
            // finish() closes the list itself.
            data.arena.dropLast(1);
            return builder.finish();
        } catch (const FormatError &) {
            // Not the arena's layout after all (an older cache holds its records on one line).
        }
    }

    CompactListBuilder builder(std::move(columns));
    text.reserve(text.size() + CompactArena::Padding);
    ondemand::parser parser;
    ondemand::document document;
    ondemand::array records;
    check(parser.iterate(text.constData(), std::size_t(text.size()), std::size_t(text.capacity())).get(document),
          DamagedList);
    check(document.get_array().get(records), DamagedList);
    RecordReader reader(*builder.m_data);
    for (auto element : records) {
        ondemand::value value;
        check(element.get(value), DamagedList);
        reader.add(value);
    }
    return builder.finish();
}
