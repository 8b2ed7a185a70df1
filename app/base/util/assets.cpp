/*
 * Finds the assets folder and builds file paths inside it. A folder given to setFolder() wins;
 * otherwise each call to folder() searches beside the program again.
 */
#include "base/util/assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_folder;

QStringList fallbackCandidates()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {
        // The host program sits beside data/.
        programDir + QStringLiteral("/data/assets"),
        // Test executables sit in build/tests, beside build/bundle.
        programDir + QStringLiteral("/../bundle/data/assets"),
        programDir + QStringLiteral("/bundle/data/assets"),
    };
}

}  // namespace

void Assets::setFolder(const QString &path)
{
    // The path is made absolute here, so a later change of the working directory does not move it.
    // An empty path brings the search back.
    g_folder = path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString Assets::folder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    for (const QString &candidate : fallbackCandidates()) {
        if (QFileInfo(candidate + QStringLiteral("/fonts")).isDir())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

QString Assets::path(const QString &relative)
{
    // Without a folder the answer is empty, not a path starting at "/".
    const QString base = folder();
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + relative;
}
