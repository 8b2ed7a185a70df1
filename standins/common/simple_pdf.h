#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small but valid one-page A4 PDF with a title and lines of text in a standard font, for the
// documents the stand-in platform serves (tickets, statements, reports). Characters outside
// Latin-1 are written as "?"; lines that do not fit on the page are left out.
namespace simple_pdf {

QByteArray a4(const QString &title, const QStringList &lines);

}  // namespace simple_pdf
