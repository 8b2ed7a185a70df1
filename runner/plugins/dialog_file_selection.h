#pragma once

#include "base/platform/file_selection.h"

// Open and save dialogs of the desktop, with reading and writing done off the UI thread.
class DialogFileSelection : public FileSelection {
public:
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget *parent, QString title,
                                                   QStringList extensions) override;
    QCoro::Task<std::optional<QString>> choosePath(QWidget *parent, QString title,
                                                  QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFile(QWidget *parent, QString title,
                                                QString suggestedName, QString extension,
                                                QByteArray bytes) override;
};

// Writes bytes to path on a worker thread; throws PlatformError naming the file on failure.
QCoro::Task<> writeFileBytes(QString path, QByteArray bytes);
