#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The list part of a desk page, under its header: a progress bar while the desk loads, the
// error line (selectable, in the error colour, until a load succeeds), notice lines, the cards
// in a scrolling column and, under the last card, "Load more" while there is a next page.
class DeskListView : public QWidget {
    Q_OBJECT
public:
    explicit DeskListView(QWidget *parent = nullptr);

    void setBusy(bool busy);
    void setError(const std::optional<QString> &error);
    // Lines between the error and the list (module and branch notices); an empty text hides one.
    void setNotices(const QStringList &notices);
    // Replaces the cards (the view takes them); the scroll position stays where it was.
    void setCards(const QList<QWidget *> &cards);
    // Shown in place of the cards while there are none and nothing loads; empty: nothing shown.
    void setEmptyText(const QString &text);
    void setLoadMore(bool shown, bool enabled);

    QProgressBar *progressBar() const { return m_progress; }
    QLabel *errorLabel() const { return m_error; }
    QList<QLabel *> noticeLabels() const { return m_notices; }
    QLabel *emptyLabel() const { return m_empty; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    const QList<QWidget *> &cards() const { return m_cards; }

Q_SIGNALS:
    void loadMoreRequested();

private:
    void updateEmpty();

    bool m_busy = false;
    QProgressBar *m_progress;
    QLabel *m_error;
    QVBoxLayout *m_noticeColumn;
    QList<QLabel *> m_notices;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QLabel *m_empty;
    QPushButton *m_loadMore;
    QList<QWidget *> m_cards;
};
