#pragma once

// Small helpers of the desk page tests: finding a dialog or page the desk opened, the cards a
// list view shows, a card by its title or one of its lines, and a button or input by its
// accessible name.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"

namespace desk_probe {

// The visible child widget of type T, waiting up to five seconds for it to show; null when none
// showed (the caller's QVERIFY then fails).
template <class T>
T *waitFor(QWidget *parent)
{
    const auto visible = [parent]() -> T * {
        for (T *candidate : parent->findChildren<T *>()) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    };
    return QTest::qWaitFor([&] { return visible() != nullptr; }, 5000) ? visible() : nullptr;
}

inline QList<DeskCard *> cards(DeskListView *view)
{
    QList<DeskCard *> out;
    for (QWidget *card : view->cards()) {
        if (auto *desk = qobject_cast<DeskCard *>(card))
            out.append(desk);
    }
    return out;
}

inline QStringList titles(DeskListView *view)
{
    QStringList out;
    for (DeskCard *card : cards(view))
        out << card->title()->text();
    return out;
}

// The card whose title starts with the text.
inline DeskCard *card(DeskListView *view, const QString &titleStart)
{
    for (DeskCard *card : cards(view)) {
        if (card->title()->text().startsWith(titleStart))
            return card;
    }
    return nullptr;
}

// The card whose title is exactly the text.
inline DeskCard *titled(DeskListView *view, const QString &title)
{
    for (DeskCard *card : cards(view)) {
        if (card->title()->text() == title)
            return card;
    }
    return nullptr;
}

// The card with a line (its title or any other) that holds the text.
inline DeskCard *withText(DeskListView *view, const QString &text)
{
    for (DeskCard *card : cards(view)) {
        for (QLabel *label : card->findChildren<QLabel *>()) {
            if (label->text().contains(text))
                return card;
        }
    }
    return nullptr;
}

inline QPushButton *button(QWidget *within, const QString &name)
{
    if (!within)
        return nullptr;
    for (QPushButton *button : within->findChildren<QPushButton *>()) {
        if (button->accessibleName() == name && button->isVisibleTo(within))
            return button;
    }
    return nullptr;
}

inline QStringList buttonNames(QWidget *within)
{
    QStringList out;
    for (QPushButton *button : within->findChildren<QPushButton *>()) {
        if (button->isVisibleTo(within))
            out << button->accessibleName();
    }
    return out;
}

template <class T>
T *input(QWidget *within, const QString &name)
{
    for (T *input : within->findChildren<T *>()) {
        if (input->accessibleName() == name)
            return input;
    }
    return nullptr;
}

// Chooses the entry shown by text in a drop-down, as a user's pick does.
inline bool choose(QComboBox *box, const QString &text)
{
    if (!box)
        return false;
    const int index = box->findText(text, Qt::MatchStartsWith);
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    emit box->activated(index);
    return true;
}

}  // namespace desk_probe
