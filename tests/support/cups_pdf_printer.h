#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private CUPS server with cups-pdf queues, for tests that print for real: the printed job
// comes back as the PDF that cups-pdf wrote. The server runs from a temporary folder, listens
// only on a local socket and is pointed to through CUPS_SERVER, so the machine's own printers
// and print server are left alone; it stops with this object.
//
//     CupsPdfPrinter cups;
//     if (!cups.start({"Receipts80"}))
//         QSKIP(qPrintable(cups.unavailableReason()));   // only when CUPS cannot run here
//     QVERIFY2(cups.errorText().isEmpty(), qPrintable(cups.errorText()));
//     ... print to the queue "Receipts80" ...
//     const QByteArray pdf = cups.waitForPdf();
//
// Needs the Debian packages cups and printer-driver-cups-pdf and root: cupsd runs the cups-pdf
// backend only as root. cups-pdf writes into /var/spool/cups-pdf/<user>/ (its build does not
// let the folder be changed); the job numbers of each server start at a random point, so runs
// side by side find their own files, and the files read are removed.
class CupsPdfPrinter {
public:
    CupsPdfPrinter();
    ~CupsPdfPrinter();
    CupsPdfPrinter(const CupsPdfPrinter &) = delete;
    CupsPdfPrinter &operator=(const CupsPdfPrinter &) = delete;

    // Starts cupsd with one cups-pdf queue per name and sets CUPS_SERVER for this process. False
    // either because CUPS cannot run on this machine (unavailableReason() says why: a missing
    // package, not root) or because it failed to start (errorText()).
    bool start(const QStringList &queues);
    const QString &unavailableReason() const { return m_unavailable; }
    const QString &errorText() const { return m_error; }
    QString socketPath() const;

    // The next PDF that cups-pdf finished for a job of this server, in job order; empty when none
    // comes within the time-out.
    QByteArray waitForPdf(int timeoutMs = 60000);
    // The server's error log, for failure messages.
    QString log() const;

private:
    bool writeConfiguration();
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    QString outputFolder() const;

    QTemporaryDir m_folder;
    QProcess m_cupsd;
    QString m_unavailable;
    QString m_error;
    int m_firstJob = 0;
    int m_nextJob = 0;
    QByteArray m_previousServer;
    bool m_hadServer = false;
};
