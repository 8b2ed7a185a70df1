#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include "base/util/json.h"
#include "base/engine/process_output_pipe.h"

// The local engine's process: started without arguments, handed its start-up line on standard
// input, and read line by line on standard output (its answer) and standard error (kept as a
// short tail for the start failure). Standard output comes through a pipe of our own, so an
// engine that closes it before answering fails the start at once even while it keeps running.
// Everything runs on the event loop; nothing here blocks except the final reap of a killed
// process.
class NativeBridgeIo : public QObject {
    Q_OBJECT
public:
    static constexpr int ErrorTailLines = 8;
    static constexpr int ErrorTailChars = 500;

    explicit NativeBridgeIo(QObject *parent = nullptr);
    // Kills a process that is still running.
    ~NativeBridgeIo() override;

    // Starts the program, writes the handshake line and answers the first line of standard
    // output that reads as a JSON object. Throws AppError when the program cannot be started,
    // when its output ends first, by its end or while it keeps running ("Local business engine
    // could not start. ..." with the error tail), or when no answer comes in time; the process is
    // killed in the last two cases. Output ending after the answer changes nothing.
    QCoro::Task<Json> start(QString program, QProcessEnvironment environment, QByteArray handshakeLine,
                            std::chrono::milliseconds timeout);

    // Closes standard input, which asks the engine to stop, and kills it when it has not
    // exited within exitTimeout. Never fails.
    QCoro::Task<> stop(std::chrono::milliseconds exitTimeout);
    // The same, blocking until the process has ended: for the application's end.
    void stopNow(std::chrono::milliseconds exitTimeout);

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    const QStringList &errorTail() const { return m_errorTail; }

Q_SIGNALS:
    // Something the waiting coroutine looks at changed: an answer, the end of the process, a
    // time-out.
    void progressed();
    // The process has ended, for whatever reason.
    void ended();

private:
    void takeOutput(const QByteArray &bytes);
    void outputEnded();
    void readErrors();
    void takeErrorLine(QByteArray line);
    void processEnded();
    void notifyProgress();
    void kill();
    QString startFailureText() const;

    QProcess m_process;
    ProcessOutputPipe m_outputPipe{m_process};
    QByteArray m_output;
    QByteArray m_errors;
    QStringList m_errorTail;
    std::optional<Json> m_answer;
    bool m_ended = false;
    bool m_outputEnded = false;
    bool m_progressQueued = false;
    bool m_failedToStart = false;
};
