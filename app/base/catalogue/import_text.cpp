#include "base/catalogue/import_text.h"

#include <QHash>
#include <QList>
#include <QStringView>

#include "base/util/format_error.h"

namespace import_text {

namespace {

using Record = QList<QStringView>;

// Reads one table of text record by record. Cells are views into the text where they can be
// (an unquoted cell, or a quoted one without doubled quotes); a quoted cell that needs
// unescaping is kept in a side store whose strings outlive the reader's caller loop.
class CsvReader {
public:
    CsvReader(QStringView text, QChar delimiter) : m_text(text), m_delimiter(delimiter) {}

    bool atEnd() const { return m_position >= m_text.size(); }

    // The next record's cells. A record ends at "\n" or at the end of the text.
    Record next()
    {
        Record cells;
        while (true) {
            cells.append(cell());
            if (atEnd())
                break;
            const QChar ending = m_text.at(m_position++);
            if (ending == u'\n')
                break;
            // Otherwise the delimiter: another cell follows (also an empty last one).
            if (atEnd()) {
                cells.append(QStringView());
                break;
            }
        }
        return cells;
    }

private:
    QStringView cell()
    {
        const qsizetype start = m_position;
        if (atEnd() || m_text.at(m_position) != u'"')
            return plainCell(start);
        return quotedCell();
    }

    QStringView plainCell(qsizetype start)
    {
        while (!atEnd()) {
            const QChar c = m_text.at(m_position);
            if (c == m_delimiter || c == u'\n')
                break;
            ++m_position;
        }
        return m_text.mid(start, m_position - start);
    }

    // A quoted cell: everything up to the closing quote, "" standing for one quote. Text after
    // the closing quote up to the delimiter is kept as typed; an unclosed quote runs to the end.
    QStringView quotedCell()
    {
        ++m_position;  // the opening quote
        const qsizetype start = m_position;
        QString unescaped;
        bool escaped = false;
        qsizetype end = -1;
        while (!atEnd()) {
            const QChar c = m_text.at(m_position);
            if (c == u'"') {
                if (m_position + 1 < m_text.size() && m_text.at(m_position + 1) == u'"') {
                    if (!escaped) {
                        unescaped = m_text.mid(start, m_position - start).toString();
                        escaped = true;
                    }
                    unescaped += u'"';
                    m_position += 2;
                    continue;
                }
                end = m_position++;
                break;
            }
            if (escaped)
                unescaped += c;
            ++m_position;
        }
        if (end < 0)
            end = m_position;
        const qsizetype tailStart = m_position;
        while (!atEnd() && m_text.at(m_position) != m_delimiter && m_text.at(m_position) != u'\n')
            ++m_position;
        const QStringView tail = m_text.mid(tailStart, m_position - tailStart);
        if (!escaped && tail.isEmpty())
            return m_text.mid(start, end - start);
        if (!escaped)
            unescaped = m_text.mid(start, end - start).toString();
        unescaped += tail;
        m_kept.append(std::move(unescaped));
        return m_kept.constLast();
    }

    QStringView m_text;
    QChar m_delimiter;
    qsizetype m_position = 0;
    // QList of QString keeps each string's characters in place as it grows (implicitly shared
    // data is not moved), so views into them stay valid.
    QList<QString> m_kept;
};

bool isBlank(const Record &cells)
{
    for (const QStringView cell : cells) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

// The text's first line that is not blank, as typed.
QStringView firstLine(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView line = text.mid(start, end - start);
        if (!line.trimmed().isEmpty())
            return line;
        start = end + 1;
    }
    return {};
}

}  // namespace

QString headerField(const QString &cell)
{
    static const QHash<QString, QString> aliases = {
        {QStringLiteral("product"), QStringLiteral("name")},        {QStringLiteral("description"), QStringLiteral("name")},
        {QStringLiteral("item"), QStringLiteral("name")},           {QStringLiteral("product name"), QStringLiteral("name")},
        {QStringLiteral("qty"), QStringLiteral("quantity")},        {QStringLiteral("stock"), QStringLiteral("quantity")},
        {QStringLiteral("cost"), QStringLiteral("unit_cost")},      {QStringLiteral("buying_price"), QStringLiteral("unit_cost")},
        {QStringLiteral("price"), QStringLiteral("selling_price")}, {QStringLiteral("code"), QStringLiteral("sku")},
    };
    const QString key = cell.trimmed().toLower();
    return aliases.value(key, key);
}

Json importTextRows(const QString &source)
{
    const QChar delimiter = firstLine(source).contains(u'\t') ? QChar(u'\t') : QChar(u',');
    QString text = source;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    CsvReader reader(text, delimiter);
    Record header;
    while (!reader.atEnd() && header.isEmpty()) {
        Record cells = reader.next();
        if (!isBlank(cells))
            header = std::move(cells);
    }
    if (header.isEmpty())
        return Json::array();

    QStringList names;
    names.reserve(header.size());
    for (const QStringView cell : header)
        names.append(headerField(cell.toString()));
    if (names.size() < 2 || !names.contains(QStringLiteral("name")))
        throw FormatError(QString::fromLatin1(HeaderRefusal));
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const QString &name : names)
        keys.push_back(name.toStdString());

    Json rows = Json::array();
    qsizetype count = 0;
    while (!reader.atEnd()) {
        const Record cells = reader.next();
        if (isBlank(cells))
            continue;
        if (cells.size() != header.size())
            throw FormatError(QString::fromLatin1(ColumnCountRefusal));
        // Past the limit the records are still read (a malformed one is named first), but no
        // row is made of them: the whole text is refused.
        if (++count > MaximumRows)
            continue;
        Json row = Json::object();
        for (qsizetype column = 0; column < cells.size(); ++column)
            row[keys[column]] = cells.at(column).trimmed().toString().toStdString();
        rows.push_back(std::move(row));
    }
    if (count > MaximumRows)
        throw FormatError(QString::fromLatin1(TooManyRowsRefusal));
    return rows;
}

}  // namespace import_text
