/*
 * Turns the program's arguments, given as bytes or as UTF-16, into a list of texts without the
 * program path. Both list builders convert one argument at a time, and one that cannot be
 * converted yields an empty entry instead of being dropped.
 */
#include "command_line.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace command_line {

QByteArray utf8FromUtf16(std::u16string_view argument)
{
    const auto units = std::min<qsizetype>(qsizetype(argument.size()), MaxArgumentUnits);
    // A strict check first: a lone surrogate would otherwise be replaced, not refused.
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = argument[size_t(i)];
        if (QChar::isHighSurrogate(unit)) {
            // The limit counts as the end of the text, so a pair whose second half lies beyond it
            // is refused like a lone surrogate.
            if (i + 1 >= units || !QChar::isLowSurrogate(argument[size_t(i + 1)]))
                return {};
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return {};
        }
    }
    return QStringView(argument.data(), units).toUtf8();
}

QString textFromLocalBytes(std::string_view argument)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(argument.data(), qsizetype(argument.size())));
    if (decoder.hasError())
        return {};
    return text.left(MaxArgumentUnits);
}

QStringList fromArgv(int argc, const char *const *argv)
{
    QStringList arguments;
    // Given the program, "a", an invalid argument and "b", the result is "a", "" and "b".
    for (int i = 1; i < argc; ++i)
        arguments.append(argv[i] ? textFromLocalBytes(argv[i]) : QString());
    return arguments;
}

QStringList fromUtf16Arguments(const QList<std::u16string> &arguments)
{
    QStringList result;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        result.append(QString::fromUtf8(utf8FromUtf16(arguments[i])));
    return result;
}

}  // namespace command_line
