#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>
#include <QStringList>

// How many records the large benchmark business gets ("--seed-size").
struct SeedSize {
    qint64 products = 0;
    qint64 stock = 0;
    qint64 customers = 0;
    qint64 sales = 0;  // spread over the year before the seed runs

    bool isEmpty() const { return products == 0 && stock == 0 && customers == 0 && sales == 0; }
    // Reads "products=100000,stock=100000,customers=20000"; false with an error text otherwise.
    static bool parse(const QString &text, SeedSize &size, QString &error);
};

// The stand-in platform's command line.
struct PlatformOptions {
    QHostAddress address = QHostAddress(QStringLiteral("127.0.0.2"));
    quint16 port = 0;
    QString dataDir;
    bool seedSample = false;
    SeedSize seedSize;
    bool control = false;
    // Quit when standard input reaches its end: a test that starts the program keeps the pipe
    // open, so a test process that dies takes its server with it.
    bool exitWithStdin = false;
    qint64 accessTtl = 300;
    qint64 refreshTtl = 86400;
    bool absoluteNext = false;
    int pageSize = 100;
    // The sample accounts' passwords, by user name; the defaults can be replaced with
    // --sample-password so a demo need not run with the well-known ones.
    QHash<QString, QString> samplePasswords = {{QStringLiteral("admin"), QStringLiteral("admin123")},
                                               {QStringLiteral("cashier"), QStringLiteral("cashier123")}};

    // Reads the arguments (the program name first); false with an error text on bad input.
    static bool parse(const QStringList &arguments, PlatformOptions &options, QString &error);
};
