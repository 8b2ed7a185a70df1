#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure this system raises itself. Its text is what the user is shown, so it is written in
// the user's words. Failures of the HTTP client are a separate type (see http_failure.h).
class AppError : public std::exception {
public:
    explicit AppError(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};
