/*
 * Splits a multipart/form-data body into named parts and looks them up by name. parse takes the
 * boundary from the content type, walks from delimiter to delimiter and hands each slice to
 * readPart, which reads the headers and copies the data. One malformed part or a missing closing
 * delimiter fails the whole form, so a caller does not get half of it.
 */
#include "multipart_form.h"

namespace {

const QByteArray LineEnd = "\r\n";

}  // namespace

std::optional<QByteArray> MultipartForm::boundaryOf(const QByteArray &contentType)
{
    const QList<QByteArray> pieces = contentType.split(';');
    if (pieces.isEmpty() || pieces.first().trimmed().toLower() != "multipart/form-data")
        return std::nullopt;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray piece = pieces.at(i).trimmed();
        // Only this comparison ignores case; the boundary itself keeps its case, because it must
        // match the body byte for byte.
        if (!piece.toLower().startsWith("boundary="))
            continue;
        QByteArray boundary = piece.mid(9);
        if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"'))
            boundary = boundary.mid(1, boundary.size() - 2);
        // An empty boundary would make every "--" in the body a delimiter.
        if (boundary.isEmpty() || boundary.size() > 200)
            return std::nullopt;
        return boundary;
    }
    return std::nullopt;
}

QString MultipartForm::dispositionValue(const QByteArray &disposition, const QByteArray &key)
{
    // name="..." with backslash escapes, as the application's HTTP client writes it.
    const QByteArray marker = key + "=\"";
    qsizetype at = 0;
    while ((at = disposition.indexOf(marker, at)) >= 0) {
        // The marker for name also occurs inside filename="a.txt". There the character before it
        // is "e", so that hit is skipped and the search goes on to the real name.
        const bool startsWord = at == 0 || disposition.at(at - 1) == ' ' || disposition.at(at - 1) == ';';
        at += marker.size();
        if (!startsWord)
            continue;
        QByteArray value;
        for (qsizetype i = at; i < disposition.size(); ++i) {
            const char c = disposition.at(i);
            if (c == '\\' && i + 1 < disposition.size()) {
                value += disposition.at(++i);
            } else if (c == '"') {
                return QString::fromUtf8(value);
            } else {
                value += c;
            }
        }
        // A value without its closing quote counts as absent.
        return QString();
    }
    return QString();
}

std::optional<MultipartForm::Part> MultipartForm::readPart(const QByteArray &raw)
{
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    Part part;
    bool named = false;
    // Splitting at the newline leaves a carriage return on each line, which the trimming below
    // removes.
    for (const QByteArray &line : raw.left(headEnd).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray header = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (header == "content-disposition") {
            if (!value.toLower().startsWith("form-data"))
                return std::nullopt;
            part.name = dispositionValue(value, "name");
            part.fileName = dispositionValue(value, "filename");
            named = !part.name.isEmpty();
        } else if (header == "content-type") {
            part.contentType = value;
        }
    }
    // A part without a name, or with an empty one, could not be looked up, so it is refused.
    if (!named)
        return std::nullopt;
    part.data = raw.mid(headEnd + 4);
    return part;
}

std::optional<MultipartForm> MultipartForm::parse(const QByteArray &contentType, const QByteArray &body)
{
    const std::optional<QByteArray> boundary = boundaryOf(contentType);
    if (!boundary)
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    // Anything before the first delimiter is ignored.
    qsizetype at = body.indexOf(delimiter);
    if (at < 0)
        return std::nullopt;
    MultipartForm form;
    while (true) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            return form;  // the closing delimiter
        if (body.mid(at, 2) != LineEnd)
            return std::nullopt;
        at += 2;
        // The line end belongs to the delimiter, so it stays out of the part's data, and boundary
        // text in the middle of a line does not end the part.
        const qsizetype next = body.indexOf(LineEnd + delimiter, at);
        if (next < 0)
            return std::nullopt;
        const std::optional<Part> part = readPart(body.mid(at, next - at));
        if (!part)
            return std::nullopt;
        form.m_parts.append(*part);
        // Steps over the line end only, because the loop begins by skipping the delimiter itself.
        at = next + LineEnd.size();
    }
}

// The first part wins when a name is repeated. The pointer leads into this form's own list, so it
// must not outlive the form.
const MultipartForm::Part *MultipartForm::part(const QString &name) const
{
    for (const Part &candidate : m_parts) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}
