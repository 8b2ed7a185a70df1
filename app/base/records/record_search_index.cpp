/*
 * Builds a lower-cased search text per record and filters a list by looking for the query's words
 * in those texts. A filter call first adopts the list, dropping whatever belonged to another one,
 * then takes the texts from the worker started by prepare() or makes them itself, and scans them.
 * The last query and result are kept so that a longer query can scan fewer rows. The members have
 * no lock; the worker touches only the list handle it captured.
 */
#include "base/records/record_search_index.h"

#include <QHash>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

#include "base/records/record_format.h"

namespace {

// Must equal the number of names in searchFieldNames(): the loops index that vector and the value
// slots up to this count.
constexpr std::size_t FieldCount = 17;

// The fields of a record's search text, in the order they are joined.
const std::vector<std::string_view> &searchFieldNames()
{
    static const std::vector<std::string_view> names = {
        "name",       "display_name", "sku",          "barcode",     "category", "brand",     "size",
        "colour",     "color",        "variant",      "style_code",  "variant_name", "product_name",
        "branch_name", "unit",        "item_kind",    "description"};
    return names;
}

// Maps a field name to its position in searchFieldNames(), "sku" to 2 for instance, so that values
// met in key order land in the joining order.
const QHash<std::string, std::size_t> &searchFields()
{
    static const QHash<std::string, std::size_t> fields = [] {
        QHash<std::string, std::size_t> byName;
        for (std::size_t i = 0; i < FieldCount; ++i)
            byName.insert(std::string(searchFieldNames()[i]), i);
        return byName;
    }();
    return fields;
}

// Accepts any indexable set of slots that can be tested and dereferenced to a Json value. A
// missing or null field still leaves its blank, and since query words hold no blanks, no word can
// match across the border of two fields.
template <typename Values>
QString joinedLowered(const Values &values)
{
    QString text;
    text.reserve(128);
    for (std::size_t i = 0; i < FieldCount; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        if (values[i] && !values[i]->is_null())
            text += recordTextForm(*values[i]);
    }
    return text.toLower();
}

}  // namespace

// The slots point into the record, which outlives the call. A record that isn't an object leaves
// them all null and gives a text of blanks only.
QString RecordSearchIndex::searchText(const Json &record)
{
    // One pass over the record's keys rather than 17 lookups in an ordered object.
    std::array<const Json *, FieldCount> values{};
    if (record.is_object()) {
        const auto &fields = searchFields();
        for (auto it = record.begin(); it != record.end(); ++it) {
            const auto slot = fields.constFind(it.key());
            if (slot != fields.constEnd())
                values[*slot] = &it.value();
        }
    }
    return joinedLowered(values);
}

QString RecordSearchIndex::searchText(const CompactRecord &record)
{
    // One pass over the record's stored text for all the fields.
    return joinedLowered(record.values(searchFieldNames()));
}

// Texts are stored in list order: the text at position i belongs to record i, which scan() relies
// on.
std::shared_ptr<const RecordSearchIndex::Texts> RecordSearchIndex::makeTexts(const CompactList &records)
{
    auto texts = std::make_shared<Texts>();
    texts->reserve(records.size());
    for (const CompactRecord record : records)
        texts->push_back(searchText(record));
    return texts;
}

namespace {

bool same(const std::optional<CompactList> &a, const CompactList &b)
{
    return a && a->isSameAs(b);
}

}  // namespace

void RecordSearchIndex::prepare(const CompactList &records)
{
    // Nothing to start when the current list has its texts or a worker already has this list. A
    // current list without texts, as after an empty query, still gets a worker.
    if ((same(m_source, records) && m_texts) || same(m_preparing, records))
        return;
    m_preparing = records;
    // The list never changes, so the worker may read it while the page shows it.
    m_prepared = QtConcurrent::run([records] { return makeTexts(records); });
}

// Needs m_source to be set. The worker's texts are taken only when they were made for that same
// list; result() blocks until the worker is done.
void RecordSearchIndex::prepareTexts()
{
    if (m_texts)
        return;
    if (m_preparing && same(m_source, *m_preparing) && m_prepared.isValid()) {
        m_texts = m_prepared.result();
        m_preparing.reset();
        m_prepared = {};
        return;
    }
    m_texts = makeTexts(*m_source);
}

RecordSelection RecordSearchIndex::scan(const QStringList &tokens, bool narrowLast) const
{
    RecordSelection::Rows rows;
    const auto matches = [&](qsizetype row) {
        const QString &text = (*m_texts)[std::size_t(row)];
        for (const QString &token : tokens) {
            if (!text.contains(token))
                return false;
        }
        return true;
    };
    if (narrowLast) {
        for (qsizetype i = 0; i < m_lastResult.size(); ++i) {
            // Texts are indexed by list position, so a position in the last result is translated
            // first: with last rows {3, 7}, i = 1 tests text 7.
            const qsizetype row = m_lastResult.sourceRow(i);
            if (matches(row))
                rows.push_back(row);
        }
    } else {
        for (qsizetype row = 0; row < qsizetype(m_texts->size()); ++row) {
            if (matches(row))
                rows.push_back(row);
        }
    }
    return RecordSelection::some(*m_source, std::move(rows));
}

const RecordSelection &RecordSearchIndex::filter(const CompactList &records, const QString &query)
{
    // The last query has to go along with the texts, or the same query on a new list would return
    // rows of the old one. A preparation for the new list itself survives.
    if (!same(m_source, records)) {
        m_source = records;
        m_texts.reset();
        m_lastQuery.reset();
        if (m_preparing && !m_preparing->isSameAs(records)) {
            m_preparing.reset();
            m_prepared = {};
        }
    }
    const QString normalised = query.trimmed().toLower();
    if (m_lastQuery && *m_lastQuery == normalised)
        return m_lastResult;

    // Typing on at the end of the last query can only narrow its result: every word of the
    // longer query contains the word it grew from, so only the last matches need a look.
    const bool narrowLast = m_lastQuery && !m_lastQuery->isEmpty() && normalised.startsWith(*m_lastQuery);
    // Stored only after narrowLast is worked out, which compares against the previous query. An
    // empty query then returns before any texts are made or waited for.
    m_lastQuery = normalised;
    if (normalised.isEmpty()) {
        m_lastResult = RecordSelection::whole(*m_source);
        return m_lastResult;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList tokens = normalised.split(blanks, Qt::SkipEmptyParts);
    prepareTexts();
    m_lastResult = scan(tokens, narrowLast);
    return m_lastResult;
}
