/*
 * Runs the platform program as a child process and turns asynchronous network calls into blocking
 * ones for tests. start() and restart() both end in launch(), which learns the address from the
 * program's own output and stores it in m_baseUrl; paths are joined to that, so a start must
 * succeed before the first request by path. API calls and control calls meet in request() and
 * requestRaw(), where a local event loop waits for the reply. Control calls pass through control()
 * first, which reports a status outside 200 to 299 as false and leaves the details in m_error.
 */
#include "support/standin_platform.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// TAVOLY_STANDIN_DIR must be defined by the build as a string literal, since it is joined to the
// file name at compile time.
QString programPath()
{
    return QStringLiteral(TAVOLY_STANDIN_DIR "/tavoly_platform");
}

}  // namespace

// Header names are compared without regard to case, as HTTP requires. The first match wins, and a
// missing header looks the same as one with an empty value.
QByteArray StandinPlatform::Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

StandinPlatform::StandinPlatform(QStringList extraArguments, bool withControl)
    : m_extraArguments(std::move(extraArguments)), m_withControl(withControl)
{
    // Loopback traffic must never go through a proxy set in the environment.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

// Stopping here ends the program before the members are destroyed, so it is no longer using the
// data folder when m_dataDir removes it.
StandinPlatform::~StandinPlatform()
{
    stop();
}

bool StandinPlatform::start()
{
    if (!m_dataDir.isValid()) {
        m_error = QStringLiteral("Cannot make a temporary data folder.");
        return false;
    }
    // Port 0 lets the system pick a free port, so several instances can run side by side; launch()
    // reads the real one back.
    return launch(0);
}

bool StandinPlatform::restart()
{
    stop();
    // Connections to the old process are gone; do not let the next request try one of them.
    m_network.clearConnectionCache();
    // Reusing m_port keeps a base URL that a client under test already holds valid across the
    // restart.
    return launch(m_port);
}

bool StandinPlatform::launch(quint16 port)
{
    QStringList arguments{QStringLiteral("--listen"), QStringLiteral("127.0.0.2:%1").arg(port),
                          QStringLiteral("--data"), m_dataDir.path(),
                          QStringLiteral("--seed"), QStringLiteral("sample"),
                          QStringLiteral("--exit-with-stdin")};
    if (m_withControl)
        arguments.append(QStringLiteral("--control"));
    // Extra arguments come last, after the standard ones.
    arguments += m_extraArguments;
    // Standard output is searched for the "listening" line, so error output is kept apart and only
    // read for the failure message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(programPath(), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("Cannot start %1: %2").arg(programPath(), m_process.errorString());
        return false;
    }
    // This limit starts counting after the process has started; the wait for that above has its
    // own 10 seconds.
    const QDeadlineTimer deadline(m_startTimeoutMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        // Waits in slices of at most 200 ms, or less near the deadline (with 50 ms left it waits
        // 50), so that an early exit of the program is noticed by the state check below.
        if (m_process.canReadLine() || m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 200)))) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                output += line + '\n';
                if (line.startsWith("listening ")) {
                    m_baseUrl = QString::fromUtf8(line.mid(10));
                    m_port = static_cast<quint16>(QUrl(m_baseUrl).port());
                    return true;
                }
            }
        }
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    m_error = QStringLiteral("The stand-in platform did not start: %1%2")
                  .arg(QString::fromUtf8(output), QString::fromUtf8(m_process.readAllStandardError()));
    stop();
    return false;
}

void StandinPlatform::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The program quits by itself at the end of its input; a signal is the fallback.
    m_process.closeWriteChannel();
    // Each step gets 5 seconds: end of input, then terminate, then kill.
    if (!m_process.waitForFinished(5000))
        m_process.terminate();
    // After a normal exit this wait returns false at once, because the process has already
    // finished; kill() and the last wait then have nothing to do.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

StandinPlatform::Reply StandinPlatform::request(const QByteArray &method, const QString &path,
                                                const Json &body, const Headers &headers, int timeoutMs)
{
    Headers all = headers;
    QByteArray bytes;
    if (!body.is_null()) {
        bytes = json::toBytes(body);
        // Added last on purpose of order: requestRaw() sets headers one by one and a later value
        // replaces an earlier one, so this wins over a Content-Type from the caller.
        all.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    return requestRaw(method, path, bytes, all, timeoutMs);
}

StandinPlatform::Reply StandinPlatform::requestRaw(const QByteArray &method, const QString &path,
                                                   const QByteArray &body, const Headers &headers,
                                                   int timeoutMs)
{
    // StrictMode makes a malformed address invalid instead of quietly correcting it, so paths must
    // arrive already percent-encoded.
    const QUrl url = path.startsWith(QLatin1String("http")) ? QUrl(path, QUrl::StrictMode)
                                                            : QUrl(m_baseUrl + path, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);

    // The loop is also the context of the guard timer below, so the timer cannot fire on a dead
    // reply after this method returns. With the default 10000 ms the guard acts at 15000 ms;
    // abort() makes the reply finish, which ends the loop.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A guard in case the transfer time-out never fires (a connection that stays silent).
    QTimer::singleShot(timeoutMs + 5000, &loop, [&] { reply->abort(); });
    // A reply that is already finished does not signal again, and the loop would have nothing to
    // end it.
    if (!reply->isFinished())
        loop.exec();

    Reply result;
    // Without an HTTP answer the attribute is unset and converts to 0, which is what answered()
    // tests.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt also sets an error for 4xx and 5xx answers, so an error alone does not mean that nothing
    // came back.
    result.error = reply->error();
    // An aborted reply is closed and cannot be read; the body then stays empty.
    if (reply->isOpen())
        result.body = reply->readAll();
    result.json = json::parseOrDiscarded(result.body);
    result.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return result;
}

Json StandinPlatform::signIn(const QString &username, const QString &password)
{
    Json body = Json::object();
    body["username"] = json::toStd(username);
    body["password"] = json::toStd(password);
    const Reply reply = request("POST", QStringLiteral("/api/auth/token/"), body);
    // Any status but 200 gives a null value, so callers can test the result with is_null().
    return reply.status == 200 ? reply.json : Json();
}

QString StandinPlatform::businessId(const QString &accessToken, const QString &businessName)
{
    // Sent without X-Business-ID, as the id is what is being looked up.
    const Reply me = request("GET", QStringLiteral("/api/me/"), Json(), authHeaders(accessToken));
    for (const Json &business : json::at(me.json, "businesses")) {
        if (json::textAt(business, "name") == businessName)
            return json::textAt(business, "id");
    }
    return QString();
}

StandinPlatform::Headers StandinPlatform::authHeaders(const QString &accessToken, const QString &businessId)
{
    Headers headers{{"Authorization", "Bearer " + accessToken.toUtf8()}};
    if (!businessId.isEmpty())
        headers.append(qMakePair(QByteArray("X-Business-ID"), businessId.toUtf8()));
    return headers;
}

bool StandinPlatform::control(const QByteArray &method, const QString &path, const Json &body, Json *result)
{
    const Reply reply = request(method, path, body);
    // Filled before the status check, so after a failure the caller holds the parsed error answer,
    // not an untouched value.
    if (result)
        *result = reply.json;
    if (reply.status < 200 || reply.status > 299) {
        m_error = QStringLiteral("%1 %2 answered %3: %4")
                      .arg(QString::fromLatin1(method), path)
                      .arg(reply.status)
                      .arg(QString::fromUtf8(reply.body));
        return false;
    }
    return true;
}

bool StandinPlatform::setFault(const QString &method, const QString &path, const QString &fault,
                               const Json &options)
{
    // The named arguments are written over a copy of options and win over equal keys there. An
    // empty method is left out, so a "method" key in options then survives.
    Json body = options.is_object() ? options : Json::object();
    body["path"] = json::toStd(path);
    if (!method.isEmpty())
        body["method"] = json::toStd(method);
    body["fault"] = json::toStd(fault);
    return control("POST", QStringLiteral("/__control/faults"), body);
}

bool StandinPlatform::clearFaults()
{
    return control("DELETE", QStringLiteral("/__control/faults"), Json());
}

QStringList StandinPlatform::postedBodies(const QString &path)
{
    QStringList bodies;
    // The path filter is applied by the platform, the method filter here; the order of the log is
    // kept.
    for (const Json &entry : requests(path)) {
        if (json::textAt(entry, "method") == QLatin1String("POST"))
            bodies << json::toText(json::at(entry, "body"));
    }
    return bodies;
}

Json StandinPlatform::requests(const QString &path)
{
    Json log;
    // The path is encoded as a query value: "/api/me/" becomes "?path=%2Fapi%2Fme%2F".
    const QString query = path.isEmpty() ? QString()
                                         : QStringLiteral("?path=") + QString::fromUtf8(QUrl::toPercentEncoding(path));
    control("GET", QStringLiteral("/__control/requests") + query, Json(), &log);
    return log;
}

bool StandinPlatform::clearRequests()
{
    return control("DELETE", QStringLiteral("/__control/requests"), Json());
}

bool StandinPlatform::advanceClock(qint64 seconds)
{
    Json body = Json::object();
    body["advance_seconds"] = seconds;
    return control("POST", QStringLiteral("/__control/clock"), body);
}

bool StandinPlatform::changeListSettings(const Json &settings)
{
    return control("POST", QStringLiteral("/__control/settings"), settings);
}

Json StandinPlatform::passwordResets()
{
    Json list;
    // The outcome is not returned; after a failure the list holds whatever JSON the error answer
    // had, and errorText() tells why.
    control("GET", QStringLiteral("/__control/password-resets"), Json(), &list);
    return list;
}

Json StandinPlatform::installations()
{
    Json list;
    control("GET", QStringLiteral("/__control/installations"), Json(), &list);
    return list;
}
