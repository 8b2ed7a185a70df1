#pragma once

#include <QString>
#include <QStringList>

#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

#include "base/records/record_selection.h"
#include "base/util/compact_list.h"

// The one free-text filter of the back-office lists. Each record gets a search text made of 17
// fields (name, display name, SKU, barcode, category, brand, size, colour, variant, ...,
// branch name, unit, description), joined with blanks and lower-cased; a query matches a record
// when its text contains every blank-separated word of the query, in any order and inside words
// ("2l cola" finds "Cola 2L bottle").
//
// The texts are made once per list object: a screen that loads a fresh list hands over the new
// list and the texts are made again; a list is compared by identity, never by contents. Typing
// only scans the prepared texts, and a query that normalises to the last one (an added trailing
// blank, another case) gives the last result without scanning.
class RecordSearchIndex {
public:
    RecordSearchIndex() = default;

    // The records of `records` that match `query` (the raw text of the search field), in list
    // order. An empty or blank query gives the list itself. The reference stays valid until the
    // next call.
    const RecordSelection &filter(const CompactList &records, const QString &query);

    // Starts making the search texts of the list on a worker thread, so that the first keystroke
    // after a load finds them made. A later filter of the same list object uses them (waiting
    // for the worker when it has not finished); another list object discards them.
    void prepare(const CompactList &records);

    // The search text of one record.
    static QString searchText(const Json &record);
    static QString searchText(const CompactRecord &record);

    // What the last call kept: the list the texts were made from and the normalised query.
    const std::optional<CompactList> &source() const { return m_source; }
    const std::optional<QString> &lastQuery() const { return m_lastQuery; }

private:
    using Texts = std::vector<QString>;
    static std::shared_ptr<const Texts> makeTexts(const CompactList &records);
    void prepareTexts();
    RecordSelection scan(const QStringList &tokens, bool narrowLast) const;

    std::optional<CompactList> m_source;
    // Made on a worker after prepare(), or on the first query that needs them.
    std::shared_ptr<const Texts> m_texts;
    std::optional<CompactList> m_preparing;
    QFuture<std::shared_ptr<const Texts>> m_prepared;
    std::optional<QString> m_lastQuery;
    RecordSelection m_lastResult;
};
