#pragma once

#include <QByteArray>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/util/compact_list.h"
#include "base/util/json.h"

struct CompactListData;

// Makes a CompactList, record by record or page by page, on whatever thread it is used (one at
// a time). The records are taken as the JSON text they arrive in; nothing is re-serialised.
//
// Failures: text that is not what is expected throws FormatError with the user's text.
class CompactListBuilder {
public:
    // The next page's address of a list page; nothing on the last page.
    using NextLink = std::optional<std::string>;

    // The columns to locate in every record; "id" is put first when it is not.
    explicit CompactListBuilder(CompactList::Columns columns);
    ~CompactListBuilder();
    CompactListBuilder(CompactListBuilder &&other) noexcept;
    CompactListBuilder &operator=(CompactListBuilder &&other) noexcept;

    std::size_t size() const;

    void add(const Json &record);
    // A record of another list, copied as its text.
    void add(const CompactRecord &record);

    // One page of a list as the REST client reads it: a JSON array (the whole list), or an
    // object whose "results" is an array of records and whose "next" is the next page's address
    // or null. onNext hears the page's next address as soon as it is known, before the records
    // are added, so the next request can go out while this page is taken apart.
    void addPage(QByteArray body, const std::function<void(const NextLink &)> &onNext);
    // The next page's address read from the first bytes of a page alone, for a page that begins
    // the way platforms write them: {"count": N, "next": "address" or null, ...}, the address
    // without escapes. Nothing when the page begins otherwise: its parse then tells.
    static std::optional<NextLink> nextFromHead(std::string_view page);

    // The list; the builder is left empty.
    CompactList finish();

    // The list with the records at some positions replaced (a new list; the same one when
    // nothing is replaced). The others are copied as their text.
    static CompactList withReplaced(const CompactList &list, const std::map<std::size_t, Json> &replacements);
    // The records of list that keep lets through, in list order, copied as their text; the very
    // same list when every record is kept. Reading 100,000 records, it belongs on a worker.
    static CompactList kept(const CompactList &list, const std::function<bool(const CompactRecord &)> &keep);

    // A list from the text CompactList::text() gave (the local cache's value), taken over
    // without a copy; the JSON text of any other array of records is read as well.
    static CompactList fromText(QByteArray text, CompactList::Columns columns);
    // The room fromText() needs after the text: read into a block with this much to spare, the
    // text is taken over without growing it.
    static constexpr qsizetype TextPadding = 64;

private:
    struct PageParser;
    std::unique_ptr<CompactListData> m_data;
    std::unique_ptr<PageParser> m_pageParser;
};
