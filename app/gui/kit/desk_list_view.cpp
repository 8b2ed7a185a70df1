/*
 * Shows a desk's list with its surroundings: the error, the loading bar and the notices stay in
 * place above a scroll area that holds the cards, the empty text and "Load more". Each setter
 * replaces one part of the state, and those that affect the empty text re-evaluate it. The view
 * loads nothing itself; a click on "Load more" is only passed on as a signal.
 */
#include "gui/kit/desk_list_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"

DeskListView::DeskListView(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);

    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The colour is taken once, here, from the parent's theme when there is a parent.
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(parent ? parent : this).scheme.error.name()));
    m_error->hide();
    outer->addWidget(m_error);

    m_progress = new QProgressBar(this);
    // An empty range makes the bar run without showing a share of the work done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    m_progress->hide();
    outer->addWidget(m_progress);

    m_noticeColumn = new QVBoxLayout;
    outer->addLayout(m_noticeColumn);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(m_scroll);
    m_column = new QVBoxLayout(content);
    // Keeps a short list at the top instead of spreading its cards over the height.
    m_column->setAlignment(Qt::AlignTop);
    m_column->setSpacing(10);
    m_empty = new QLabel(content);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->hide();
    m_column->addWidget(m_empty);
    m_loadMore = new QPushButton(QStringLiteral("Load more"), content);
    m_loadMore->setAccessibleName(QStringLiteral("Load more"));
    m_loadMore->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_loadMore->setAutoDefault(false);
    m_loadMore->hide();
    connect(m_loadMore, &QPushButton::clicked, this, &DeskListView::loadMoreRequested);
    m_column->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    // The content needs its layout before this call, which also hands its ownership to the scroll
    // area.
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll, 1);
}

void DeskListView::setBusy(bool busy)
{
    // While loading, the empty text is held back, as no cards yet does not mean there are none.
    m_busy = busy;
    m_progress->setVisible(busy);
    updateEmpty();
}

void DeskListView::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error.value_or(QString()));
    m_error->setVisible(error.has_value());
}

void DeskListView::setNotices(const QStringList &notices)
{
    // Labels are added but never removed: going from three notices to one keeps three labels, two
    // of them cleared and hidden. An empty notice is hidden as well.
    while (m_notices.size() < notices.size()) {
        auto *label = new QLabel(this);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        m_noticeColumn->addWidget(label);
        m_notices.append(label);
    }
    for (qsizetype i = 0; i < m_notices.size(); ++i) {
        const QString text = i < notices.size() ? notices.at(i) : QString();
        m_notices.at(i)->setText(text);
        m_notices.at(i)->setAccessibleName(text);
        m_notices.at(i)->setVisible(!text.isEmpty());
    }
}

void DeskListView::setCards(const QList<QWidget *> &cards)
{
    // Read before the cards are exchanged and put back at the end, so that a refresh keeps the
    // reader's place.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // A card's own button may be the one whose click led here: it is taken out now and deleted
    // once the click has been handled.
    for (QWidget *card : std::as_const(m_cards)) {
        m_column->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards = cards;
    // Cards go before the empty line and "Load more", which stay last.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        // The content widget becomes the owner, and the next call deletes these cards. Callers
        // must therefore pass new widgets each time, not ones already shown here.
        cards.at(i)->setParent(m_column->parentWidget());
        m_column->insertWidget(int(i), cards.at(i));
        // Changing the parent hides a widget, so it has to be shown again.
        cards.at(i)->show();
    }
    updateEmpty();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void DeskListView::setEmptyText(const QString &text)
{
    m_empty->setText(text);
    m_empty->setAccessibleName(text);
    updateEmpty();
}

void DeskListView::setLoadMore(bool shown, bool enabled)
{
    m_loadMore->setVisible(shown);
    m_loadMore->setEnabled(enabled);
}

void DeskListView::updateEmpty()
{
    // Depends on the cards, the busy flag and the text, so whoever changes one of them must call
    // this afterwards.
    m_empty->setVisible(m_cards.isEmpty() && !m_busy && !m_empty->text().isEmpty());
}
