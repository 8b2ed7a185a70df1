#pragma once

// Fakes of the platform services the receipt screens use, installed through a PlatformRegistry
// for one test: a protected store whose writes can be held back, a print service and a file
// selection that answer as the test says and remember what they were asked.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <optional>

#include "base/util/api_shared_call.h"
#include "base/util/app_error.h"
#include "base/platform/file_selection.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"
#include "base/platform/platform_registry.h"
#include "base/platform/print_service.h"

namespace receipt_fakes {

// A memory store whose writes wait while the gate is held, to show the order writes land in.
class GatedSecureStore : public MemorySecureStore {
public:
    QCoro::Task<> write(QString key, QString value) override
    {
        if (m_held)
            co_await qCoro(&m_gate, &ApiSharedCallSignal::finished);
        if (m_failKeys.contains(key))
            throw SecureStoreError(QStringLiteral("The store refused."));
        m_log.append(key + u'=' + value);
        QCoro::Task<> writing = MemorySecureStore::write(key, value);
        co_await std::move(writing);
    }

    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        Q_EMIT m_gate.finished();
    }
    void failWritesTo(const QString &key) { m_failKeys.append(key); }
    // "key=value" of every write that reached the store, in order.
    const QStringList &log() const { return m_log; }

private:
    ApiSharedCallSignal m_gate;  // raised when the test opens the gate
    bool m_held = false;
    QStringList m_failKeys;
    QStringList m_log;
};

// One print or share job as the service received it.
struct PrintJob {
    QString kind;  // "dialog", "direct" or "share"
    QByteArray pdf;
    QString name;
    QSizeF pageSizeMm;
    PrinterInfo printer;
};

class FakePrintService : public PrintService {
public:
    bool direct = true;
    bool listing = true;
    QList<PrinterInfo> installed;
    bool dialogAccepts = true;  // the user presses Print in the print dialog
    bool shareAccepts = true;
    QList<PrintJob> jobs;

    bool canPrintDirectly() const override { return direct; }
    bool canListPrinters() const override { return listing; }
    QCoro::Task<QList<PrinterInfo>> printers() override { co_return QList<PrinterInfo>(installed); }
    QCoro::Task<bool> printWithDialog(QWidget *, QByteArray pdf, QString jobName, QSizeF pageSizeMm) override
    {
        if (m_held)
            co_await qCoro(&m_gate, &ApiSharedCallSignal::finished);
        jobs.append({QStringLiteral("dialog"), pdf, jobName, pageSizeMm, {}});
        co_return bool(dialogAccepts);
    }
    QCoro::Task<> printDirect(PrinterInfo printer, QByteArray pdf, QString jobName, QSizeF pageSizeMm) override
    {
        jobs.append({QStringLiteral("direct"), pdf, jobName, pageSizeMm, printer});
        co_return;
    }
    QCoro::Task<bool> share(QWidget *, QByteArray pdf, QString fileName) override
    {
        jobs.append({QStringLiteral("share"), pdf, fileName, {}, {}});
        co_return bool(shareAccepts);
    }
    int count(const QString &kind) const
    {
        return int(std::count_if(jobs.cbegin(), jobs.cend(), [&](const PrintJob &job) { return job.kind == kind; }));
    }
    // Keeps the print dialog open until release().
    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        Q_EMIT m_gate.finished();
    }

private:
    ApiSharedCallSignal m_gate;
    bool m_held = false;
};

// A save dialog that "chooses" a path (or is cancelled) and keeps what it would have written.
class FakeFileSelection : public FileSelection {
public:
    std::optional<QString> chosenPath = QStringLiteral("/receipts/chosen.pdf");
    struct Save {
        QString title;
        QString suggestedName;
        QString extension;
        QByteArray bytes;
    };
    QList<Save> saves;

    QCoro::Task<std::optional<QString>> choosePath(QWidget *, QString, QStringList) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget *, QString, QStringList) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, QString title, QString suggestedName,
                                                QString extension, QByteArray bytes) override
    {
        saves.append({title, suggestedName, extension, bytes});
        co_return std::optional<QString>(chosenPath);
    }
};

// The fakes installed as the platform for the life of this object.
class FakePlatform {
public:
    FakePlatform()
    {
        m_registry.registerSecureStore(&secure);
        m_registry.registerPrintService(&printing);
        m_registry.registerFileSelection(&files);
        platform::install(&m_registry);
    }
    ~FakePlatform() { platform::install(nullptr); }
    FakePlatform(const FakePlatform &) = delete;
    FakePlatform &operator=(const FakePlatform &) = delete;

    GatedSecureStore secure;
    FakePrintService printing;
    FakeFileSelection files;

private:
    PlatformRegistry m_registry;
};

}  // namespace receipt_fakes
