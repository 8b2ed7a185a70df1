#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QStringList>

// A small valid PDF of plain text lines in Helvetica, for the documents the stand-ins serve
// (agreements, statements, transfer notes): one line per entry, as many pages as the lines
// need, each page of the given size in points (A4 is 595 x 842). Characters outside Latin-1
// are written as "?".
namespace simple_pdf {

inline constexpr QSizeF A4{595, 842};
inline constexpr QSizeF A5{420, 595};

QByteArray document(const QStringList &lines, QSizeF pagePoints = A4);

}  // namespace simple_pdf
