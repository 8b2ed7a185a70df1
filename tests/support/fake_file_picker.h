#pragma once

#include "base/platform/file_selection.h"

// The open dialog of the operating system, answering with the file the test put up; saving
// is always cancelled.
class FakeFilePicker : public FileSelection {
public:
    std::optional<PickedFile> next;
    std::optional<QString> nextPath;  // what choosePath answers
    int opened = 0;
    QString title;
    QStringList extensions;

    QCoro::Task<std::optional<PickedFile>> openFile(QWidget *, QString dialogTitle, QStringList offered) override
    {
        ++opened;
        title = dialogTitle;
        extensions = offered;
        co_return next;
    }
    QCoro::Task<std::optional<QString>> choosePath(QWidget *, QString dialogTitle, QStringList offered) override
    {
        ++opened;
        title = dialogTitle;
        extensions = offered;
        co_return nextPath;
    }
    QCoro::Task<std::optional<QString>> saveFile(QWidget *, QString, QString, QString, QByteArray) override
    {
        co_return std::nullopt;
    }
};
