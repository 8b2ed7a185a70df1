/*
 * Runs the engine as a child process and turns its output into one awaited answer. Bytes from the
 * output pipe and from standard error arrive in slots, which fill the line buffers, set flags and
 * call notifyProgress. The coroutines start and stop sleep on progressed and look at the flags
 * again after each wake-up, because the signal does not say what changed. The flags are not reset
 * between runs, so one object serves one start followed by one stop.
 */
#include "base/engine/native_bridge_io.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "base/util/app_error.h"
#include "base/util/clock.h"

namespace {

// Strips every trailing CR and LF, so "abc\r\n" and "abc\n" both give "abc".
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
    connect(&m_outputPipe, &ProcessOutputPipe::received, this, &NativeBridgeIo::takeOutput);
    connect(&m_outputPipe, &ProcessOutputPipe::outputEnded, this, &NativeBridgeIo::outputEnded);
    connect(&m_process, &QProcess::readyReadStandardError, this, &NativeBridgeIo::readErrors);
    connect(&m_process, &QProcess::finished, this, &NativeBridgeIo::processEnded);
    // QProcess emits no finished signal when the program cannot be started, so the end has to be
    // recorded here; otherwise start would wait for its whole time-out.
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_failedToStart = true;
            m_ended = true;
            notifyProgress();
        }
    });
}

NativeBridgeIo::~NativeBridgeIo()
{
    // The kill below makes QProcess emit finished. Without this disconnect, processEnded would run
    // and emit ended from an object that is being destroyed.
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

void NativeBridgeIo::takeOutput(const QByteArray &bytes)
{
    // A chunk may stop in the middle of a line. The unfinished rest stays in m_output until a
    // later chunk brings the line break.
    m_output += bytes;
    qsizetype end = 0;
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QByteArray line = withoutLineEnd(m_output.left(end + 1));
        m_output.remove(0, end + 1);
        // Lines after the answer are read only so that the pipe never fills up.
        if (m_answer)
            continue;
        // A line that is not a JSON object is skipped, so plain text printed before the answer
        // does not end the search.
        Json value = json::parseOrDiscarded(line);
        if (value.is_object()) {
            m_answer = std::move(value);
            notifyProgress();
        }
    }
    // Once the answer is there, an unfinished line is dropped too, so later output cannot make the
    // buffer grow.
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
    // Drops the oldest lines first: with a limit of 8, a ninth line pushes out the first.
    while (m_errorTail.size() > ErrorTailLines)
        m_errorTail.removeFirst();
}

void NativeBridgeIo::outputEnded()
{
    // The last line may lack its line break.
    if (!m_answer && !m_output.isEmpty())
        takeOutput(QByteArrayLiteral("\n"));
    m_outputEnded = true;
    notifyProgress();
}

void NativeBridgeIo::processEnded()
{
    // The pipe may still hold bytes that no notification has reported. Draining them before
    // m_ended is set lets an answer written just before the exit still count.
    m_outputPipe.drain();
    readErrors();
    if (!m_errors.isEmpty()) {
        takeErrorLine(withoutLineEnd(m_errors));
        m_errors.clear();
    }
    m_ended = true;
    // progressed is only queued here, while ended goes out at once, so directly connected
    // listeners of ended run before the waiting coroutine wakes.
    notifyProgress();
    Q_EMIT ended();
}

void NativeBridgeIo::notifyProgress()
{
    // The waiting coroutine hears progressed through a queued connection that it drops once
    // woken: a second emission queued before it woke would reach an awaiter that is gone. So
    // changes that come together (the output's end and the process's end) wake it once.
    if (m_progressQueued)
        return;
    m_progressQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the signal goes out, so that a change made by whoever it wakes can queue
        // the next wake-up.
        m_progressQueued = false;
        Q_EMIT progressed();
    }, Qt::QueuedConnection);
}

QString NativeBridgeIo::startFailureText() const
{
    // The limit applies to the joined error lines alone; the fixed sentence before them is not
    // counted.
    return QStringLiteral("Local business engine could not start. Close other TAVOLY windows and retry. ")
           + m_errorTail.join(QLatin1Char(' ')).left(ErrorTailChars);
}

QCoro::Task<Json> NativeBridgeIo::start(QString program, QProcessEnvironment environment,
                                        QByteArray handshakeLine, std::chrono::milliseconds timeout)
{
    // This object may be deleted while the coroutine is suspended. The guard is therefore tested
    // after each wait, before a member is touched.
    const QPointer<NativeBridgeIo> self(this);
    m_process.setProgram(program);
    m_process.setArguments({});
    m_process.setProcessEnvironment(environment);
    // Order matters where the pipe is our own: prepare has to redirect the child's output before
    // the launch, and started then closes our copy of the writing end, without which the end of
    // the output would not show.
    m_outputPipe.prepare();
    m_process.start(QIODevice::ReadWrite);
    m_outputPipe.started();
    // Written once the process runs; a process that is already gone takes nothing.
    m_process.write(handshakeLine);

    bool timedOut = false;
    // Declared after timedOut and so destroyed before it: the handler, which holds a reference to
    // that local, cannot fire once the flag is gone.
    std::unique_ptr<ClockTimer> timer = Clock::instance().createTimer();
    connect(timer.get(), &ClockTimer::timeout, this, [this, &timedOut] {
        timedOut = true;
        notifyProgress();
    });
    timer->start(timeout, false);

    // The flags are tested before the first wait, so a launch failure reported during the start
    // call itself does not suspend at all.
    while (!m_answer && !m_ended && !m_outputEnded && !timedOut) {
        auto signalled = qCoro(this, &NativeBridgeIo::progressed);
        co_await std::move(signalled);
        if (!self)
            throw AppError(QStringLiteral("The local business engine was closed while it started."));
    }
    timer->stop();

    // Looked at first, so an answer wins even when the process ended or the time ran out in the
    // same wake-up.
    if (m_answer)
        co_return Json(*m_answer);
    if (m_failedToStart)
        throw AppError(m_process.errorString());
    // Has to be read before kill, because reaping runs processEnded, which sets both flags and
    // would make a time-out look like an early end.
    const bool noAnswerInTime = !m_ended && !m_outputEnded;
    // Killing reaps the process, which reads the error lines it wrote before its output ended.
    kill();
    // The message gives whole seconds: 45000 ms reads as 45.
    if (noAnswerInTime)
        throw AppError(QStringLiteral("The local business engine did not answer within %1 seconds.")
                           .arg(timeout.count() / 1000));
    throw AppError(startFailureText());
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
        notifyProgress();
    });
    timer->start(exitTimeout, false);
    while (!m_ended && !timedOut) {
        auto signalled = qCoro(this, &NativeBridgeIo::progressed);
        co_await std::move(signalled);
        if (!self)
            co_return;
    }
    timer->stop();
    // Tests the end rather than the time-out, so a process that exited just as the time ran out is
    // not killed.
    if (!m_ended)
        kill();
}

void NativeBridgeIo::stopNow(std::chrono::milliseconds exitTimeout)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    // waitForFinished handles the process's events itself, so processEnded still runs although no
    // event loop does.
    if (!m_process.waitForFinished(static_cast<int>(exitTimeout.count())))
        kill();
}
