#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// A small, valid PDF of plain text lines on A4 pages (Helvetica), for the statements, rosters
// and other server-made documents the stand-in answers. Characters outside Latin-1 print as "?".
namespace simple_pdf {

QByteArray document(const QString &title, const QStringList &lines);

}  // namespace simple_pdf
