/*
 * Turns the command line into a PlatformOptions, or into an error text and false at the first bad
 * value. Qt's parser splits the arguments and supplies defaults; the code after it converts each
 * text, checks its range and stores it. Options already stored stay changed when a later one
 * fails, so the result is usable only after true. SeedSize::parse() does the same for the
 * comma-separated counts of --seed-size.
 */
#include "platform_options.h"

#include <QCommandLineParser>

// Kinds that the text doesn't name keep the count they had, and a kind named twice gets the last
// count. Empty parts are skipped, so "products=5,,stock=2" is accepted, and an empty text changes
// nothing and succeeds.
bool SeedSize::parse(const QString &text, SeedSize &size, QString &error)
{
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed();
        bool ok = false;
        // Takes everything after the first "=", so "stock=1=2" yields "1=2", which is no number
        // and is refused. Zero is accepted; negative counts are not.
        const qint64 value = part.section(QLatin1Char('='), 1).trimmed().toLongLong(&ok);
        if (!part.contains(QLatin1Char('=')) || !ok || value < 0) {
            error = QStringLiteral("--seed-size: \"%1\" is not NAME=COUNT with a whole number.").arg(part);
            return false;
        }
        if (key == QLatin1String("products"))
            size.products = value;
        else if (key == QLatin1String("stock"))
            size.stock = value;
        else if (key == QLatin1String("customers"))
            size.customers = value;
        else if (key == QLatin1String("sales"))
            size.sales = value;
        else {
            error = QStringLiteral("--seed-size: unknown kind \"%1\" (use products, stock, customers, sales).").arg(key);
            return false;
        }
    }
    return true;
}

bool PlatformOptions::parse(const QStringList &arguments, PlatformOptions &options, QString &error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the TAVOLY cloud platform's REST API."));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address and port to listen on (port 0: any free one)."),
                                    QStringLiteral("ADDRESS:PORT"), QStringLiteral("127.0.0.2:0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the database."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("Fill a new database with sample data (\"sample\")."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption seedSize(QStringLiteral("seed-size"),
                                      QStringLiteral("Also make a large business: products=N,stock=N,customers=N,sales=N."),
                                      QStringLiteral("SPEC"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("Enable the test control interface under /__control/."));
    const QCommandLineOption exitWithStdin(QStringLiteral("exit-with-stdin"),
                                           QStringLiteral("Quit when standard input is closed."));
    const QCommandLineOption accessTtl(QStringLiteral("access-ttl"),
                                       QStringLiteral("Lifetime of access tokens in seconds."),
                                       QStringLiteral("SECONDS"), QStringLiteral("300"));
    const QCommandLineOption refreshTtl(QStringLiteral("refresh-ttl"),
                                        QStringLiteral("Lifetime of refresh tokens in seconds."),
                                        QStringLiteral("SECONDS"), QStringLiteral("86400"));
    const QCommandLineOption nextLinks(QStringLiteral("next-links"),
                                       QStringLiteral("Write next-page addresses \"relative\" or \"absolute\"."),
                                       QStringLiteral("FORM"), QStringLiteral("relative"));
    const QCommandLineOption pageSize(QStringLiteral("page-size"),
                                      QStringLiteral("Records per page of paged lists."),
                                      QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption samplePassword(QStringLiteral("sample-password"),
                                            QStringLiteral("Password of a sample account (admin, cashier)."),
                                            QStringLiteral("USER=PASSWORD"));
    parser.addOptions({listen, data, seed, seedSize, control, exitWithStdin, accessTtl, refreshTtl, nextLinks,
                       pageSize, samplePassword});
    // parse() only reports problems, whereas QCommandLineParser::process() would print them and
    // end the program. That leaves the caller to decide what to show, but it also means that
    // --help has to be handled here.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // A request for help also returns false, with the help text in place of an error, so the
    // caller can't tell the two apart by the result alone.
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return false;
    }

    const QString listenText = parser.value(listen);
    const qsizetype colon = listenText.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const uint port = listenText.mid(colon + 1).toUInt(&portOk);
    options.address = QHostAddress(listenText.left(colon));
    // Without a colon the index is -1, and with nothing before it the index is 0; both are
    // refused. The port is read as a wider number first so that 65536 is caught here and not
    // wrapped to 0 by the cast to quint16.
    if (colon <= 0 || !portOk || port > 65535 || options.address.isNull()) {
        error = QStringLiteral("--listen: \"%1\" is not ADDRESS:PORT.").arg(listenText);
        return false;
    }
    options.port = static_cast<quint16>(port);

    options.dataDir = parser.value(data);
    // --data has no default, so leaving it out and giving it an empty value both end here.
    if (options.dataDir.isEmpty()) {
        error = QStringLiteral("--data DIR is required.");
        return false;
    }
    if (parser.isSet(seed)) {
        if (parser.value(seed) != QLatin1String("sample")) {
            error = QStringLiteral("--seed: the only seed is \"sample\".");
            return false;
        }
        options.seedSample = true;
    }
    // SeedSize::parse() has already filled in the error text when it fails.
    if (parser.isSet(seedSize) && !SeedSize::parse(parser.value(seedSize), options.seedSize, error))
        return false;
    options.control = parser.isSet(control);
    options.exitWithStdin = parser.isSet(exitWithStdin);

    // Each conversion sets ok again, so one flag serves the remaining numbers. Options left out go
    // through the same checks with the default texts given above, which therefore replace the
    // initial values in the struct.
    bool ok = false;
    options.accessTtl = parser.value(accessTtl).toLongLong(&ok);
    if (!ok || options.accessTtl < 1) {
        error = QStringLiteral("--access-ttl needs a whole number of seconds, at least 1.");
        return false;
    }
    options.refreshTtl = parser.value(refreshTtl).toLongLong(&ok);
    if (!ok || options.refreshTtl < 1) {
        error = QStringLiteral("--refresh-ttl needs a whole number of seconds, at least 1.");
        return false;
    }
    const QString links = parser.value(nextLinks);
    if (links != QLatin1String("relative") && links != QLatin1String("absolute")) {
        error = QStringLiteral("--next-links: use \"relative\" or \"absolute\".");
        return false;
    }
    options.absoluteNext = links == QLatin1String("absolute");
    options.pageSize = parser.value(pageSize).toInt(&ok);
    if (!ok || options.pageSize < 1 || options.pageSize > 1000) {
        error = QStringLiteral("--page-size needs a whole number from 1 to 1000.");
        return false;
    }
    // The option can be repeated, once for each account; for a repeated user the last password
    // wins.
    for (const QString &entry : parser.values(samplePassword)) {
        const QString user = entry.section(QLatin1Char('='), 0, 0);
        // Everything after the first "=" belongs to the password, so "admin=a=b" sets "a=b".
        const QString password = entry.section(QLatin1Char('='), 1);
        // The table starts with admin and cashier, and this check keeps it at those two: an entry
        // can replace a password but can't add an account.
        if (!options.samplePasswords.contains(user) || password.isEmpty()) {
            error = QStringLiteral("--sample-password: use admin=PASSWORD or cashier=PASSWORD.");
            return false;
        }
        options.samplePasswords.insert(user, password);
    }
    return true;
}
