#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

// Finding the back office's dialogs and their controls in tests. Dialogs are child windows of
// the page's window; a closed one lingers until its deletion is processed, so only a visible one
// counts.
namespace records_dialogs {

template <typename T = QWidget>
T *shown(QObject *root, const QString &objectName)
{
    for (T *candidate : root->findChildren<T *>(objectName)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

// The enabled-or-not button whose text (ampersands aside) or accessible name is text.
inline QPushButton *button(QObject *root, const QString &text)
{
    for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
        if (!candidate->isVisible())
            continue;
        QString shown = candidate->text();
        shown.replace(QLatin1String("&&"), QLatin1String("&"));
        if (shown == text || candidate->accessibleName() == text)
            return candidate;
    }
    return nullptr;
}

// The visible control of type T whose accessible name is name.
template <typename T>
T *named(QObject *root, const QString &name)
{
    for (T *candidate : root->findChildren<T *>()) {
        if (candidate->isVisible() && candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

// The line edit whose accessible name is name.
inline QLineEdit *field(QObject *root, const QString &name)
{
    for (QLineEdit *candidate : root->findChildren<QLineEdit *>()) {
        if (candidate->isVisible() && candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

// Replaces the text of a field as typing would.
inline void type(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text.isEmpty() ? QString() : text);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
}

}  // namespace records_dialogs
