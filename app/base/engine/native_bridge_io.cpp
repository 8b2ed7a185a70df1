#include "base/engine/native_bridge_io.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "base/util/app_error.h"
#include "base/util/clock.h"

namespace {

QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

}  // namespace

NativeBridgeIo::NativeBridgeIo(QObject *parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &NativeBridgeIo::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, &NativeBridgeIo::readErrors);
    connect(&m_process, &QProcess::finished, this, &NativeBridgeIo::processEnded);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_failedToStart = true;
            m_ended = true;
            Q_EMIT progressed();
        }
    });
}

NativeBridgeIo::~NativeBridgeIo()
{
    disconnect(&m_process, nullptr, this, nullptr);
    kill();
}

void NativeBridgeIo::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // A killed process ends at once; reaping it here leaves no zombie behind.
    m_process.waitForFinished(1000);
}

void NativeBridgeIo::readOutput()
{
    m_output += m_process.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QByteArray line = withoutLineEnd(m_output.left(end + 1));
        m_output.remove(0, end + 1);
        // Lines after the answer are read only so that the pipe never fills up.
        if (m_answer)
            continue;
        Json value = json::parseOrDiscarded(line);
        if (value.is_object()) {
            m_answer = std::move(value);
            Q_EMIT progressed();
        }
    }
    if (m_answer)
        m_output.clear();
}

void NativeBridgeIo::readErrors()
{
    m_errors += m_process.readAllStandardError();
    qsizetype end = 0;
    while ((end = m_errors.indexOf('\n')) >= 0) {
        takeErrorLine(withoutLineEnd(m_errors.left(end + 1)));
        m_errors.remove(0, end + 1);
    }
}

void NativeBridgeIo::takeErrorLine(QByteArray line)
{
    m_errorTail.append(QString::fromUtf8(line));
    while (m_errorTail.size() > ErrorTailLines)
        m_errorTail.removeFirst();
}

void NativeBridgeIo::processEnded()
{
    readOutput();
    readErrors();
    // The last line may lack its line break.
    if (!m_answer && !m_output.isEmpty()) {
        m_output += '\n';
        readOutput();
    }
    if (!m_errors.isEmpty()) {
        takeErrorLine(withoutLineEnd(m_errors));
        m_errors.clear();
    }
    m_ended = true;
    Q_EMIT progressed();
    Q_EMIT ended();
}

QString NativeBridgeIo::startFailureText() const
{
    return QStringLiteral("Local business engine could not start. Close other TAVOLY windows and retry. ")
           + m_errorTail.join(QLatin1Char(' ')).left(ErrorTailChars);
}

QCoro::Task<Json> NativeBridgeIo::start(QString program, QProcessEnvironment environment,
                                        QByteArray handshakeLine, std::chrono::milliseconds timeout)
{
    const QPointer<NativeBridgeIo> self(this);
    m_process.setProgram(program);
    m_process.setArguments({});
    m_process.setProcessEnvironment(environment);
    m_process.start(QIODevice::ReadWrite);
    // Written once the process runs; a process that is already gone takes nothing.
    m_process.write(handshakeLine);

    bool timedOut = false;
    std::unique_ptr<ClockTimer> timer = Clock::instance().createTimer();
    connect(timer.get(), &ClockTimer::timeout, this, [this, &timedOut] {
        timedOut = true;
        Q_EMIT progressed();
    });
    timer->start(timeout, false);

    while (!m_answer && !m_ended && !timedOut) {
        co_await qCoro(this, &NativeBridgeIo::progressed);
        if (!self)
            throw AppError(QStringLiteral("The local business engine was closed while it started."));
    }
    timer->stop();

    if (m_answer)
        co_return Json(*m_answer);
    if (m_failedToStart)
        throw AppError(m_process.errorString());
    const QString failure = m_ended ? startFailureText()
                                    : QStringLiteral("The local business engine did not answer within %1 seconds.")
                                          .arg(timeout.count() / 1000);
    kill();
    throw AppError(failure);
}

QCoro::Task<> NativeBridgeIo::stop(std::chrono::milliseconds exitTimeout)
{
    if (m_process.state() == QProcess::NotRunning)
        co_return;
    const QPointer<NativeBridgeIo> self(this);
    m_process.closeWriteChannel();

    bool timedOut = false;
    std::unique_ptr<ClockTimer> timer = Clock::instance().createTimer();
    connect(timer.get(), &ClockTimer::timeout, this, [this, &timedOut] {
        timedOut = true;
        Q_EMIT progressed();
    });
    timer->start(exitTimeout, false);
    while (!m_ended && !timedOut) {
        co_await qCoro(this, &NativeBridgeIo::progressed);
        if (!self)
            co_return;
    }
    timer->stop();
    if (!m_ended)
        kill();
}

void NativeBridgeIo::stopNow(std::chrono::milliseconds exitTimeout)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(static_cast<int>(exitTimeout.count())))
        kill();
}
