#pragma once

#include <QList>
#include <QString>
#include <QFrame>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The frame every industry desk page shares: a header row (the title, then the desk's
// controls), rows of the desk's own (search, hints), a thin progress bar while loading, the
// error line as selectable text, the cards, the empty text and "Load more".
class DeskPageFrame : public QWidget {
    Q_OBJECT
public:
    DeskPageFrame(const QString &title, int titlePointSize, QWidget *parent = nullptr);

    // Controls are added after the title, in order.
    QHBoxLayout *header() const { return m_header; }
    // Rows between the header and the list.
    QVBoxLayout *rows() const { return m_rows; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QLabel *errorLine() const { return m_error; }
    QLabel *emptyLine() const { return m_empty; }
    QProgressBar *progress() const { return m_progress; }

    // The text shown when a load found nothing.
    void setEmptyText(const QString &text);
    // Replaces the cards (the frame takes them).
    void setCards(const QList<QWidget *> &cards);
    // busy: progress shown; error: the error line; the empty text shows when not busy and
    // there are no cards; "Load more" shows when there is a next page (disabled while busy).
    void showState(bool busy, const std::optional<QString> &error, bool empty, bool more);

    // A refresh icon button with the tooltip and accessible name "Refresh".
    static QPushButton *refreshButton(QWidget *parent);

private:
    QHBoxLayout *m_header = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_cardBox = nullptr;
    QVBoxLayout *m_cards = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_loadMore = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// One record's card: a title, lines of text, a row of buttons and an optional closing note.
class DeskCard : public QFrame {
    Q_OBJECT
public:
    DeskCard(const QString &title, const QStringList &lines, QWidget *parent = nullptr, int titlePointSize = 0);

    // Adds a button; filled buttons are the card's main action.
    QPushButton *addButton(const QString &label, bool filled = false);
    void addNote(const QString &text);

private:
    QVBoxLayout *m_column = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};
