#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class QProcess;
class QSocketNotifier;

// A child process's standard output read through a pipe of our own. QProcess closes its own
// output channel silently when the child closes its standard output and says nothing until the
// process itself ends; a program that closes its output but keeps running would then look as
// if it were still about to answer. This pipe reports the end of the output as it happens.
//
// Where the platform offers no such pipe (Windows), the output comes through QProcess's own
// channel and its end is reported when the process ends.
class ProcessOutputPipe : public QObject {
    Q_OBJECT
public:
    explicit ProcessOutputPipe(QProcess &process, QObject *parent = nullptr);
    // Closes the pipe; output still unread is dropped.
    ~ProcessOutputPipe() override;

    // Before QProcess::start: makes the pipe and has the child write its standard output to it.
    // False when no pipe could be made (the process then writes to QProcess's channel).
    bool prepare();
    // Right after QProcess::start: lets go of the child's end and starts reading.
    void started();
    // Reads what is left, once the process has ended; reports the end of the output.
    void drain();

    bool ended() const { return m_ended; }

Q_SIGNALS:
    // More bytes of output arrived.
    void received(const QByteArray &bytes);
    // The output has ended: the child closed it or ended. Reported once.
    void outputEnded();

private:
    void readAvailable();
    void finish();
    void closePipe();

    QProcess &m_process;
    int m_readFd = -1;
    int m_writeFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_ended = false;
};
