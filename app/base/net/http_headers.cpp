/*
 * Keeps header fields in a list and finds them by a linear search, indexOf(), which the other
 * methods share. Since set() and addMissing() look a name up before appending it, a name occurs at
 * most once, and remove() needs to drop only the first match.
 */
#include "base/net/http_headers.h"

void HttpHeaders::set(const QByteArray &name, const QString &value)
{
    const qsizetype index = indexOf(name);
    // Only the value changes: setting "accept" over "Accept" keeps the stored spelling and
    // position.
    if (index >= 0)
        m_entries[index].second = value;
    else
        m_entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    const qsizetype index = indexOf(name);
    if (index >= 0)
        m_entries.removeAt(index);
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    return indexOf(name) >= 0;
}

std::optional<QString> HttpHeaders::value(const QByteArray &name) const
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        return std::nullopt;
    return m_entries[index].second;
}

void HttpHeaders::addMissing(const HttpHeaders &defaults)
{
    for (const Entry &entry : defaults.m_entries) {
        if (!contains(entry.first))
            m_entries.append(entry);
    }
}

qsizetype HttpHeaders::indexOf(const QByteArray &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
