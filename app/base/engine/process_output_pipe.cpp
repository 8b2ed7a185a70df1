#include "base/engine/process_output_pipe.h"

#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

ProcessOutputPipe::ProcessOutputPipe(QProcess &process, QObject *parent) : QObject(parent), m_process(process)
{
}

ProcessOutputPipe::~ProcessOutputPipe()
{
    closePipe();
}

void ProcessOutputPipe::closePipe()
{
    m_notifier.reset();
#ifdef Q_OS_UNIX
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
#endif
    m_readFd = -1;
    m_writeFd = -1;
}

bool ProcessOutputPipe::prepare()
{
#ifdef Q_OS_UNIX
    int ends[2];
    // Close-on-exec: no other child (and not this one past its own copy) inherits either end.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    m_readFd = ends[0];
    m_writeFd = ends[1];
    // The child's end must block: a program writing to a full pipe waits rather than failing.
    ::fcntl(m_writeFd, F_SETFL, ::fcntl(m_writeFd, F_GETFL) & ~O_NONBLOCK);
    // QProcess's own output channel goes nowhere; the child's standard output becomes the pipe.
    // dup2 is safe between fork and exec and leaves the copy open across exec.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    const int childEnd = m_writeFd;
    m_process.setChildProcessModifier([childEnd] { ::dup2(childEnd, STDOUT_FILENO); });
    return true;
#else
    connect(&m_process, &QProcess::readyReadStandardOutput, this,
            [this] { Q_EMIT received(m_process.readAllStandardOutput()); });
    return false;
#endif
}

void ProcessOutputPipe::started()
{
#ifdef Q_OS_UNIX
    if (m_writeFd < 0)
        return;
    // Only the child holds the writing end from now on: its end is the output's end.
    ::close(m_writeFd);
    m_writeFd = -1;
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ProcessOutputPipe::readAvailable);
#endif
}

void ProcessOutputPipe::readAvailable()
{
#ifdef Q_OS_UNIX
    if (m_readFd < 0)
        return;
    QByteArray bytes;
    bool atEnd = false;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(m_readFd, chunk, sizeof chunk);
        if (count > 0) {
            bytes.append(chunk, count);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // 0 is the end; EAGAIN means nothing more for now; any other error ends the output too.
        atEnd = count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    const QPointer<ProcessOutputPipe> self(this);
    if (!bytes.isEmpty())
        Q_EMIT received(bytes);
    if (self && atEnd)
        finish();
#endif
}

void ProcessOutputPipe::drain()
{
    if (m_readFd >= 0)
        readAvailable();
    else if (!m_ended)
        Q_EMIT received(m_process.readAllStandardOutput());
    // A grandchild that inherited the output may keep it open; the process's end is its end.
    if (!m_ended)
        finish();
}

void ProcessOutputPipe::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    closePipe();
    Q_EMIT outputEnded();
}
