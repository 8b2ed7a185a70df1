#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <string_view>
#include <vector>

#include "common/record_store.h"

// One list of a business (a kind with its filters) as one text: every record's stored text
// joined with ",", with where each record starts. It is read once for a state of the business
// (its change count) and then serves every page as a slice of that text, however deep the page
// is, with no statement per page. A list read for an older state is not used for a page: the
// records change underneath it.
class PreparedList {
public:
    static PreparedList read(const RecordStore &records, const QString &business, const QString &kind,
                             const QList<RecordFilter> &filters, qint64 changeCount);

    qint64 changeCount() const { return m_changeCount; }
    qint64 count() const { return qint64(m_seqs.size()); }
    // The memory the list holds, for the owner's limit on what it keeps.
    qsizetype size() const { return m_text.size(); }

    // Up to limit records after the one at seq (0: from the start), as the text of their
    // records joined with "," (a view into this list).
    struct Slice {
        std::string_view text;
        qint64 count = 0;
        qint64 firstSeq = 0;
        qint64 lastSeq = 0;
        bool more = false;
    };
    Slice after(qint64 seq, qint64 limit) const;

private:
    qint64 m_changeCount = 0;
    QByteArray m_text;
    std::vector<qint64> m_seqs;
    // Where each record starts in m_text, and one more entry one past the end of the text (where
    // the next record would start after its ","), so record i ends at m_starts[i + 1] - 1.
    std::vector<qsizetype> m_starts;
};
