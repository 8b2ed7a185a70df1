#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Header fields of a request or a reply. Names compare without regard to case, as HTTP wants;
// the order of first setting is kept so that requests are written the same way every time.
class HttpHeaders {
public:
    using Entry = std::pair<QByteArray, QString>;

    // Replaces the value of an existing field in place, or appends the field.
    void set(const QByteArray &name, const QString &value);
    void remove(const QByteArray &name);
    bool contains(const QByteArray &name) const;
    std::optional<QString> value(const QByteArray &name) const;
    // Adds every field of defaults that is not set here yet; set fields win.
    void addMissing(const HttpHeaders &defaults);

    const QList<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    qsizetype indexOf(const QByteArray &name) const;

    QList<Entry> m_entries;
};
