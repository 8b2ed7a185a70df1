/*
 * Builds the fixed widget column of a desk page and the cards that go into it. The constructor
 * creates the widgets once; later calls change texts, visibility and the contents of the card
 * layout. Replacing cards and showing a state are separate steps: showState() does not count the
 * cards, so the caller tells it whether the list is empty and should call both after a load.
 * DeskCard stacks its title and lines above a button row that ends in a stretch, and later
 * additions rely on that order.
 */
#include "gui/kit/desk_page_frame.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/app_theme.h"
#include "core/apply_theme.h"
#include "core/icon_font.h"

namespace {

// The accessible name is a copy of the text given here, so whoever changes the label's text later
// must set the name again, as setEmptyText() does.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

DeskPageFrame::DeskPageFrame(const QString &title, int titlePointSize, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 12);
    outer->setSpacing(10);

    m_header = new QHBoxLayout();
    m_header->setSpacing(8);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("desk-title"));
    heading->setAccessibleName(title);
    QFont font = heading->font();
    font.setPointSize(titlePointSize);
    font.setBold(true);
    heading->setFont(font);
    m_header->addWidget(heading);
    m_header->addStretch(1);
    outer->addLayout(m_header);

    m_rows = new QVBoxLayout();
    m_rows->setSpacing(6);
    outer->addLayout(m_rows);

    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a moving busy indicator instead of a share of the work.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(4);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    outer->addWidget(m_progress);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("desk-error"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(themeOf(parent).scheme.error.name()));
    outer->addWidget(m_error);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_cardBox = new QWidget(m_scroll);
    auto *list = new QVBoxLayout(m_cardBox);
    list->setContentsMargins(0, 0, 8, 0);
    list->setSpacing(10);
    // The cards get a layout of their own inside the list, so setCards() can empty it without
    // touching the empty text, the button or the stretch below.
    m_cards = new QVBoxLayout();
    m_cards->setSpacing(10);
    list->addLayout(m_cards);
    m_empty = wrapped(QString(), m_cardBox);
    m_empty->setObjectName(QStringLiteral("desk-empty"));
    list->addWidget(m_empty);
    m_loadMore = new QPushButton(QStringLiteral("Load more"), m_cardBox);
    m_loadMore->setAccessibleName(QStringLiteral("Load more"));
    m_loadMore->setProperty(ThemeRole::ButtonVariant, "text");
    list->addWidget(m_loadMore, 0, Qt::AlignLeft);
    // Takes up the spare height, so a short list stays at the top.
    list->addStretch(1);
    m_scroll->setWidget(m_cardBox);
    // QScrollArea::setWidget() switches on the background fill of its widget, so the fill is
    // switched off only after that call; otherwise the box would paint over the page behind it.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_cardBox->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);
    // Starts with the progress bar, the error line, the empty text and the button hidden.
    showState(false, std::nullopt, false, false);
}

void DeskPageFrame::setEmptyText(const QString &text)
{
    m_empty->setText(text);
    m_empty->setAccessibleName(text);
}

void DeskPageFrame::setCards(const QList<QWidget *> &cards)
{
    // Removing the old cards may take the keyboard focus with them; it goes back to the list.
    const bool hadFocus = m_cardBox->isAncestorOf(QApplication::focusWidget());
    // Taking an item from a layout hands over the item but leaves the widget with its parent, so
    // the two are disposed of separately. deleteLater() lets a card whose own button led to this
    // call finish its signal first. It also means a card already in the list must not be passed in
    // again: it would be deleted soon after.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (QWidget *card : cards) {
        card->setParent(m_cardBox);
        m_cards->addWidget(card);
    }
    if (hadFocus)
        m_scroll->setFocus();
}

// For example, busy with empty and more both true shows the bar, hides the empty text and leaves
// "Load more" visible but disabled. An absent error also clears the old text, not just its
// visibility.
void DeskPageFrame::showState(bool busy, const std::optional<QString> &error, bool empty, bool more)
{
    m_progress->setVisible(busy);
    m_error->setText(error.value_or(QString()));
    m_error->setAccessibleName(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_empty->setVisible(empty && !busy);
    m_loadMore->setVisible(more);
    m_loadMore->setEnabled(!busy);
}

QPushButton *DeskPageFrame::refreshButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setIcon(IconFont::icon(Symbol::Refresh, themeOf(parent).scheme.onSurface));
    button->setToolTip(QStringLiteral("Refresh"));
    button->setAccessibleName(QStringLiteral("Refresh"));
    button->setProperty(ThemeRole::ButtonVariant, "text");
    return button;
}

DeskCard::DeskCard(const QString &title, const QStringList &lines, QWidget *parent, int titlePointSize)
    : QFrame(parent)
{
    setThemeRole(this, ThemeRole::Card);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 12);
    m_column->setSpacing(4);
    QLabel *heading = wrapped(title, this);
    heading->setObjectName(QStringLiteral("card-title"));
    QFont font = heading->font();
    // Zero or less keeps the label's default size.
    if (titlePointSize > 0)
        font.setPointSize(titlePointSize);
    font.setBold(true);
    heading->setFont(font);
    m_column->addWidget(heading);
    for (const QString &line : lines)
        m_column->addWidget(wrapped(line, this));
    m_buttons = new QHBoxLayout();
    m_buttons->setSpacing(6);
    m_column->addLayout(m_buttons);
    // This stretch must stay the last item of the row: it holds the buttons to the left, and
    // addButton() counts on it.
    m_buttons->addStretch(1);
}

QPushButton *DeskCard::addButton(const QString &label, bool filled)
{
    // QPushButton reads a single "&" as a shortcut marker, so it is doubled for display: "Cut &
    // sew" is set as "Cut && sew". The accessible name and object name keep the plain label.
    auto *button = new QPushButton(QString(label).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    button->setAccessibleName(label);
    button->setObjectName(label);
    if (!filled)
        button->setProperty(ThemeRole::ButtonVariant, "outlined");
    // The last index is the stretch. With two buttons the count is 3, so a third goes in at index
    // 2, after them and before the stretch.
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    return button;
}

void DeskCard::addNote(const QString &text)
{
    QLabel *note = wrapped(text, this);
    note->setObjectName(QStringLiteral("card-note"));
    // Appended after the button row, so notes stand below the buttons in the order they were
    // added.
    m_column->addWidget(note);
}
