#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// A file the user picked to open, read whole.
struct PickedFile {
    QString name;  // the file name without its folder
    qint64 size = 0;
    QByteArray bytes;
};

// Open and save dialogs of the operating system.
class FileSelection {
public:
    virtual ~FileSelection() = default;

    // Lets the user pick one file whose extension is one of extensions (without dots; empty
    // allows any). Nothing when the user cancels. Throws PlatformError when the file cannot be read.
    virtual QCoro::Task<std::optional<PickedFile>> openFile(QWidget *parent, QString title,
                                                           QStringList extensions) = 0;
    // The same choice, answering only the chosen file's path: for callers that look at the file
    // (its size) before deciding to read it. Nothing when the user cancels.
    virtual QCoro::Task<std::optional<QString>> choosePath(QWidget *parent, QString title,
                                                          QStringList extensions) = 0;
    // Lets the user choose where to save bytes, proposing suggestedName, and writes them there.
    // Answers the path written, or nothing when the user cancels. Throws PlatformError when the file
    // cannot be written.
    virtual QCoro::Task<std::optional<QString>> saveFile(QWidget *parent, QString title,
                                                        QString suggestedName, QString extension,
                                                        QByteArray bytes) = 0;
};
