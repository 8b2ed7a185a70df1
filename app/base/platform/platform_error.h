#pragma once

#include <QString>

#include <exception>
#include <string>

// A failure a platform service reports: the host's plug-ins and their test fakes raise it. Its
// text is what the user is shown, so it is written in the user's words. It is defined here, with
// the service interfaces, because the host shares nothing else with the application.
class PlatformError : public std::exception {
public:
    explicit PlatformError(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}

    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};
