/*
 * Couples a line edit with a clear action and passes the user's edits on to one callback. Typing
 * goes from textEdited to edited(), which shows or hides the clear action before it calls back.
 * clear() joins the same path by calling edited() itself.
 */
#include "gui/records/record_search_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/records/records_icons.h"

RecordSearchBar::RecordSearchBar(const QString &label, std::function<void(const QString &)> onChanged,
                                 QWidget *parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    const AppTheme theme = themeOf(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_label = new QLabel(label, this);
    m_field = new QLineEdit(this);
    m_field->setAccessibleName(label);
    m_field->setPlaceholderText(label);
    m_label->setBuddy(m_field);
    m_field->addAction(recordsIcon(RecordsIcon::Search, theme.text), QLineEdit::LeadingPosition);
    m_clear = m_field->addAction(recordsIcon(RecordsIcon::Clear, theme.text), QLineEdit::TrailingPosition);
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setText(QStringLiteral("Clear search"));
    m_clear->setVisible(false);
    column->addWidget(m_label);
    column->addWidget(m_field);
    setFocusProxy(m_field);
    connect(m_field, &QLineEdit::textEdited, this, &RecordSearchBar::edited);
    connect(m_clear, &QAction::triggered, this, &RecordSearchBar::clear);
}

QString RecordSearchBar::text() const
{
    return m_field->text();
}

void RecordSearchBar::edited(const QString &text)
{
    m_clear->setVisible(!text.isEmpty());
    if (m_onChanged)
        m_onChanged(text);
}

void RecordSearchBar::clear()
{
    // QLineEdit emits textEdited for user edits only, so emptying the field in code needs the call
    // to edited() to hide the action and report. The field is emptied first, so a callback that
    // reads text() already sees the empty text.
    m_field->clear();
    edited(QString());
    m_field->setFocus(Qt::OtherFocusReason);
}
