#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/util/json.h"

class CompactList;
struct CompactListData;

// One record of a CompactList: a small value that reads the record's fields from the list's
// stored text. Valid while a handle to its list is alive; keep the id, not the record, across a
// change of the list.
class CompactRecord {
public:
    std::size_t index() const { return m_index; }

    // "id" as text ("p-1", or "7" for the number 7).
    QString id() const { return text("id"); }
    // One field with json::textAt's meaning: strings without quotes, numbers and booleans in
    // their JSON text, null and a missing field as "".
    QString text(std::string_view field) const;
    // A column field's text as UTF-8, without allocating (see CompactList::columns()). Throws
    // std::out_of_range for a field that is not a column of the list.
    std::string_view view(std::string_view field) const;
    // The field's value is JSON true.
    bool isTrue(std::string_view field) const;
    // The field is missing or null.
    bool isNull(std::string_view field) const;
    // One field as Json; null when it is missing.
    Json value(std::string_view field) const;
    // Several fields read in one pass over the record's text, in the order asked; nothing for a
    // missing field (a null one is a null Json).
    std::vector<std::optional<Json>> values(const std::vector<std::string_view> &fields) const;

    // The whole record as the project's Json.
    Json json() const;
    // The record's JSON text as it was received.
    std::string_view raw() const;

private:
    friend class CompactList;
    friend class CompactListBuilder;
    CompactRecord(const CompactListData *data, std::size_t index) : m_data(data), m_index(index) {}

    const CompactListData *m_data;
    std::size_t m_index;
};

// A big list of records (100,000 products) held compactly and read-only: the records' JSON
// text is kept once, as received, in one block; a few fields of every record (the columns) are
// located in it when the list is made, so the till and the pickers read them without parsing;
// an index finds a record by its "id". A record becomes a Json only when asked for.
//
// A CompactList is a handle: copies share the same records, which never change. A change of
// the list makes a new list; the old one is freed when its last handle goes (a big one on a
// worker, so the user-interface thread never waits for it). Reading from several threads at
// once is safe. Lists are made by CompactListBuilder.
class CompactList {
public:
    // The fields located in every record when the list is made; "id" is always the first.
    using Columns = std::vector<std::string>;

    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CompactRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = CompactRecord;

        Iterator() = default;
        CompactRecord operator*() const { return CompactRecord(m_data, m_index); }
        Iterator &operator++() { ++m_index; return *this; }
        Iterator operator++(int) { Iterator before = *this; ++m_index; return before; }
        Iterator &operator--() { --m_index; return *this; }
        Iterator &operator+=(difference_type n) { m_index += std::size_t(n); return *this; }
        Iterator operator+(difference_type n) const { Iterator moved = *this; return moved += n; }
        difference_type operator-(const Iterator &other) const { return difference_type(m_index) - difference_type(other.m_index); }
        bool operator==(const Iterator &other) const { return m_index == other.m_index; }

    private:
        friend class CompactList;
        Iterator(const CompactListData *data, std::size_t index) : m_data(data), m_index(index) {}
        const CompactListData *m_data = nullptr;
        std::size_t m_index = 0;
    };

    // An empty list.
    CompactList();

    // The records of a Json array (tests and small lists); anything but an array gives an
    // empty list.
    static CompactList fromJson(const Json &records, Columns columns = {});

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    CompactRecord operator[](std::size_t index) const { return CompactRecord(m_data.get(), index); }
    Iterator begin() const { return Iterator(m_data.get(), 0); }
    Iterator end() const { return Iterator(m_data.get(), size()); }

    // The first record in list order whose "id", as text, is id.
    std::optional<CompactRecord> find(std::string_view id) const;
    std::optional<CompactRecord> find(const QString &id) const;
    std::optional<std::size_t> indexOf(std::string_view id) const;
    std::optional<std::size_t> indexOf(const QString &id) const;

    const Columns &columns() const;

    // The very same list (identity, not content): a derived index rebuilds when its list is no
    // longer the same as the Session's.
    bool isSameAs(const CompactList &other) const { return m_data == other.m_data; }
    // Only for comparison; never dereferenced.
    const void *identity() const { return m_data.get(); }

    // The whole list as the JSON text of an array, exactly the stored bytes (shared, not
    // copied): what the local cache keeps, and CompactListBuilder::fromText() reads back.
    QByteArray text() const;
    // The whole list as a Json array.
    Json toJson() const;
    // The memory the list holds: its text and the places of its records and columns.
    std::size_t heldBytes() const;

private:
    friend class CompactListBuilder;
    explicit CompactList(std::shared_ptr<const CompactListData> data) : m_data(std::move(data)) {}

    std::shared_ptr<const CompactListData> m_data;
};
