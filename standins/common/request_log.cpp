/*
 * Holds the latest requests as JSON objects in one list and their query-free paths in a second,
 * where the same index means the same request. append() files a request with status and fault
 * still null, and finish() fills these in later by sequence number.
 */
#include "common/request_log.h"

qint64 RequestLog::append(const HttpRequest &request, const QString &receivedAt)
{
    Json entry = Json::object();
    const qint64 seq = m_nextSeq++;
    entry["seq"] = seq;
    entry["at"] = receivedAt.toStdString();
    entry["method"] = request.method().toStdString();
    entry["path"] = request.target().toStdString();
    Json headers = Json::object();
    for (const auto &[name, value] : request.headers())
        headers[name.toLower().toStdString()] = value.toStdString();
    entry["headers"] = headers;
    // Parsing without exceptions marks a body that is not JSON as discarded, and it is then kept
    // as a string.
    const Json parsed = Json::parse(request.body().constBegin(), request.body().constEnd(),
                                    nullptr, false);
    if (request.body().isEmpty())
        entry["body"] = nullptr;
    else if (parsed.is_discarded())
        entry["body"] = QString::fromUtf8(request.body()).toStdString();
    else
        entry["body"] = parsed;
    entry["status"] = nullptr;
    entry["fault"] = nullptr;

    if (m_entries.size() >= maxEntries) {
        m_entries.removeFirst();
        m_paths.removeFirst();
        ++m_firstSeq;
    }
    m_entries.append(std::move(entry));
    m_paths.append(request.path());
    return seq;
}

void RequestLog::finish(qint64 seq, int status, const QString &fault)
{
    // Numbers run without gaps, so with m_firstSeq 5, seq 7 is at index 2; an entry already
    // dropped gives a negative index.
    const qint64 index = seq - m_firstSeq;
    if (index < 0 || index >= m_entries.size())
        return;
    Json &entry = m_entries[index];
    entry["status"] = status > 0 ? Json(status) : Json();
    entry["fault"] = fault.isEmpty() ? Json() : Json(fault.toStdString());
}

void RequestLog::clear()
{
    // Numbering continues, so a late finish() cannot hit a newer entry.
    m_firstSeq += m_entries.size();
    m_entries.clear();
    m_paths.clear();
}

Json RequestLog::toJson(const QString &pathFilter) const
{
    Json out = Json::array();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (pathFilter.isEmpty() || m_paths.at(i) == pathFilter)
            out.push_back(m_entries.at(i));
    }
    return out;
}
