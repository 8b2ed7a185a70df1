#pragma once

#include <QString>

// Where the application's fonts and pictures live: the host passes bundle/data/assets at
// start-up. Before that (tests, tools) the folder is found beside the running program, so that
// a test executable in the build tree reads the same files the bundle ships.
class Assets {
public:
    static void setFolder(const QString &path);
    // The folder in use: the one set, else the first candidate beside the program that holds
    // the fonts folder; empty when none does.
    static QString folder();

    // The absolute path of a file given relative to the assets folder ("images/logo.svg").
    static QString path(const QString &relative);
    static QString font(const QString &fileName)
    {
        return path(QStringLiteral("fonts/") + fileName);
    }
    static QString image(const QString &fileName)
    {
        return path(QStringLiteral("images/") + fileName);
    }

    static QString iconFont() { return font(QStringLiteral("MaterialIcons-Regular.ttf")); }
    static QString brandLogo() { return image(QStringLiteral("tavoly_logo.svg")); }
};
