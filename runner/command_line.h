#pragma once

#include <QByteArray>
#include <QStringList>

#include <string_view>

// The program's command-line arguments as the application receives them: every argument but
// the program path, in order, as UTF-8 text. An argument that is not valid text becomes the
// empty text in its place, so positions never shift.
namespace command_line {

// At most this many UTF-16 units of one argument are converted.
inline constexpr qsizetype MaxArgumentUnits = 32767;

// UTF-16 to UTF-8 for one argument; a lone surrogate or other invalid UTF-16 gives "".
QByteArray utf8FromUtf16(std::u16string_view argument);
// Bytes the system handed us (Linux passes bytes) to text; invalid UTF-8 gives "".
QString textFromLocalBytes(std::string_view argument);

// From the process's own argument vector; copy it before Qt removes its own options.
QStringList fromArgv(int argc, const char *const *argv);
// From a list of UTF-16 arguments whose first entry is the program (the Windows command line).
QStringList fromUtf16Arguments(const QList<std::u16string> &arguments);

}  // namespace command_line
