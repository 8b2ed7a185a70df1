/*
 * Runs a cupsd of its own and collects the PDFs that its queues produce. start checks the machine,
 * has writeConfiguration fill the temporary folder, launches cupsd, waits for its socket, points
 * CUPS_SERVER at it and adds the queues. From then on waitForPdf finds each job's file by number,
 * counting up from the number that writeConfiguration gave the server. That count is the only link
 * between a print and its file, so jobs have to be collected in the order they were printed.
 */
#include "support/cups_pdf_printer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <unistd.h>

namespace {

constexpr const char *Cupsd = "/usr/sbin/cupsd";
constexpr const char *Lpadmin = "/usr/sbin/lpadmin";
constexpr const char *Backend = "/usr/lib/cups/backend/cups-pdf";
constexpr const char *Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr const char *SpoolRoot = "/var/spool/cups-pdf";

// Compares the count of UTF-8 bytes, not the length of the QString, because the two differ for
// text outside ASCII. The folder must already exist.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// Names the sub-folder that outputFolder looks in. An unset or empty USER counts as root, the user
// that start asks for.
QString userName()
{
    const QByteArray user = qgetenv("USER");
    return user.isEmpty() ? QStringLiteral("root") : QString::fromLocal8Bit(user);
}

}  // namespace

CupsPdfPrinter::CupsPdfPrinter()
{
    m_folder.setAutoRemove(true);
}

// Asks cupsd to end and kills it if it is still there after 5 seconds. This has to happen here,
// while the folder with its socket, spool and logs still exists: the members are destroyed after
// this body.
CupsPdfPrinter::~CupsPdfPrinter()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
}

// The configuration's Listen line, the wait in start, lpadmin and CUPS_SERVER all take the path
// from here, so they cannot drift apart.
QString CupsPdfPrinter::socketPath() const
{
    return m_folder.filePath(QStringLiteral("cups.sock"));
}

QString CupsPdfPrinter::outputFolder() const
{
    return QString::fromLatin1(SpoolRoot) + u'/' + userName();
}

// The path must match the ErrorLog line in writeConfiguration. Gives the last 4000 bytes, or an
// empty string when there is no log to open.
QString CupsPdfPrinter::log() const
{
    QFile file(m_folder.filePath(QStringLiteral("log/error_log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll().right(4000));
}

// False when the program cannot start, takes more than 30 seconds, crashes or exits with a code
// other than 0. Error output is merged into the normal output, so the caller's message can show
// it.
bool CupsPdfPrinter::run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool CupsPdfPrinter::writeConfiguration()
{
    // QTemporaryDir creates its folder for the owner alone, which is why the permissions are
    // widened before anything is put in it.
    const QString root = m_folder.path();
    // The filters run as the "lp" user and must reach the spool through these folders.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::ExeOther);
    // The temporary files go to the spool's own folder, which cupsd makes writable for the filters.
    for (const char *folder : {"etc", "etc/ppd", "spool", "cache", "state", "log"}) {
        if (!QDir(root).mkpath(QString::fromLatin1(folder)))
            return false;
    }
    // Job numbers start at a random point: cups-pdf names its files after the job's title and
    // number in one shared folder, so two servers must not hand out the same numbers.
    m_firstJob = 100000 + QRandomGenerator::global()->bounded(800000000);
    // The first number lies between 100000 and 800099999, which leaves an int ample room to count
    // on. The value written to job.cache below must be this same one, or waitForPdf would look for
    // the wrong files.
    m_nextJob = m_firstJob;
    // The server asks for no authentication and leaves /admin open, so that lpadmin can add queues
    // without a password prompt. The socket is the one address it listens on.
    const QString cupsd = QStringLiteral(
                              "LogLevel info\n"
                              "Listen %1\n"
                              "Browsing Off\n"
                              "WebInterface No\n"
                              "DefaultAuthType None\n"
                              "MaxJobTime 120\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                              .arg(socketPath());
    // One arg call fills in every %1. What the server writes goes under the temporary folder,
    // while its programs and data come from the installed CUPS.
    const QString files = QStringLiteral(
                              "ServerRoot %1/etc\n"
                              "RequestRoot %1/spool\n"
                              "CacheDir %1/cache\n"
                              "StateDir %1/state\n"
                              "AccessLog %1/log/access_log\n"
                              "ErrorLog %1/log/error_log\n"
                              "PageLog %1/log/page_log\n"
                              "ServerBin /usr/lib/cups\n"
                              "DataDir /usr/share/cups\n"
                              "SystemGroup root\n"
                              "Sandboxing Relaxed\n")
                              .arg(root);
    // cupsd reads these files as it starts, so they must be complete before start launches it.
    // NextJobId in the cache folder sets the number of the first job.
    return writeFile(root + QStringLiteral("/etc/cupsd.conf"), cupsd)
           && writeFile(root + QStringLiteral("/etc/cups-files.conf"), files)
           && writeFile(root + QStringLiteral("/cache/job.cache"), QStringLiteral("NextJobId %1\n").arg(m_firstJob));
}

bool CupsPdfPrinter::start(const QStringList &queues)
{
    for (const char *needed : {Cupsd, Lpadmin, Backend, Ppd}) {
        if (!QFileInfo::exists(QString::fromLatin1(needed))) {
            m_unavailable = QStringLiteral("Printing tests need the Debian packages cups and printer-driver-cups-pdf "
                                           "(%1 is missing; scripts/setup installs them).")
                                .arg(QString::fromLatin1(needed));
            return false;
        }
    }
    if (::geteuid() != 0) {
        m_unavailable = QStringLiteral("Printing tests need root: cupsd runs the cups-pdf backend only as root.");
        return false;
    }
    if (!m_folder.isValid() || !writeConfiguration()) {
        m_error = QStringLiteral("The CUPS folder could not be prepared.");
        return false;
    }
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so m_cupsd is the server itself. Without it the
    // server would detach and the destructor would have no process to stop.
    m_cupsd.start(QString::fromLatin1(Cupsd),
                  {QStringLiteral("-f"), QStringLiteral("-c"), m_folder.filePath(QStringLiteral("etc/cupsd.conf")),
                   QStringLiteral("-s"), m_folder.filePath(QStringLiteral("etc/cups-files.conf"))});
    if (!m_cupsd.waitForStarted(10000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_cupsd.errorString();
        return false;
    }
    // A started process is not yet a listening one; the socket file shows that it is. It is looked
    // for every 50 ms for up to 20 seconds, about 400 times.
    const QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(socketPath()) && !deadline.hasExpired() && m_cupsd.state() == QProcess::Running)
        QThread::msleep(50);
    if (!QFileInfo::exists(socketPath())) {
        m_error = QStringLiteral("cupsd did not listen: ") + QString::fromLocal8Bit(m_cupsd.readAll()) + log();
        return false;
    }
    // Read before the variable is overwritten. The flag is kept apart from the value because a
    // variable that is set but empty is not the same as an unset one.
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
    for (const QString &queue : queues) {
        QString output;
        // The -E has to come after -p, where it enables the queue and lets it accept jobs; before
        // it, lpadmin takes it as a request for encryption. The first queue that fails ends start,
        // and those added before it remain.
        if (!run(QString::fromLatin1(Lpadmin),
                 {QStringLiteral("-h"), socketPath(), QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                  QStringLiteral("cups-pdf:/") + queue, QStringLiteral("-P"), QString::fromLatin1(Ppd)},
                 &output)) {
            m_error = QStringLiteral("The queue %1 could not be added: %2").arg(queue, output);
            return false;
        }
    }
    return true;
}

// With m_nextJob at 100007 this waits for a file ending in "-job_100007.pdf", then moves on to
// 100008. A time-out leaves the number as it is, so the next call waits for the same job again.
QByteArray CupsPdfPrinter::waitForPdf(int timeoutMs)
{
    const QString suffix = QStringLiteral("-job_%1.pdf").arg(m_nextJob);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QDir folder(outputFolder());
        for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*") + suffix}, QDir::Files)) {
            // cups-pdf writes the file through Ghostscript: wait until it is whole.
            QFile pdf(file.filePath());
            if (!pdf.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = pdf.readAll();
            // A finished PDF ends with this marker, perhaps followed by a line break, hence the
            // trim. A file without it is left in place and read afresh on the next round.
            if (!bytes.trimmed().endsWith("%%EOF"))
                continue;
            pdf.remove();
            ++m_nextJob;
            return bytes;
        }
        // Unlike a plain sleep, this keeps the event loop running, so printing that depends on
        // events in the test's own process can go on.
        QTest::qWait(100);
    }
    return QByteArray();
}
