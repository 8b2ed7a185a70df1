#pragma once

#include <QList>
#include <QString>

#include "common/http_request.h"
#include "common/json_value.h"

// What the server received, in arrival order, so that tests can check what a client sent
// (how many renewals, which headers, which bodies) and what it was answered. Kept in memory
// only and served only by the test-only control interface.
class RequestLog {
public:
    // Records the request; returns its sequence number for finish().
    qint64 append(const HttpRequest &request, const QString &receivedAt);
    // Notes the answer: a status, or no status when the connection was dropped; and the name
    // of the fault applied, if any.
    void finish(qint64 seq, int status, const QString &fault);
    void clear();
    // The entries, optionally only those whose path (without query) equals pathFilter.
    Json toJson(const QString &pathFilter = QString()) const;

private:
    static constexpr qsizetype maxEntries = 20000;

    QList<Json> m_entries;
    QList<QString> m_paths;
    qint64 m_firstSeq = 1;
    qint64 m_nextSeq = 1;
};
