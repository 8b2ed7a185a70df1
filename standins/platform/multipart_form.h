#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A multipart/form-data body read into its parts. Every part needs a Content-Disposition of
// form-data with a name; a part with a filename is a file.
class MultipartForm {
public:
    struct Part {
        QString name;
        QString fileName;  // empty for a text field
        QByteArray contentType;
        QByteArray data;

        bool isFile() const { return !fileName.isEmpty(); }
    };

    // The form of a request's Content-Type and body; nothing when the body is not a readable
    // multipart form.
    static std::optional<MultipartForm> parse(const QByteArray &contentType, const QByteArray &body);

    const QList<Part> &parts() const { return m_parts; }
    // The first part of that name.
    const Part *part(const QString &name) const;

private:
    static std::optional<QByteArray> boundaryOf(const QByteArray &contentType);
    static std::optional<Part> readPart(const QByteArray &raw);
    static QString dispositionValue(const QByteArray &disposition, const QByteArray &key);

    QList<Part> m_parts;
};
