/*
 * Builds a card from top to bottom: the title first, then lines of text, then a row of actions
 * that appears with the first button. Lines and actions may be added in any order, as later lines
 * are slipped in above the row. Theme colours are read when a line is added or attention is set,
 * and are written into style sheets as fixed values.
 */
#include "gui/kit/desk_card.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/flow_layout.h"

namespace {

// A text shown as it is: "&" in it must not turn into a keyboard shortcut.
QString plain(const QString &text)
{
    return QString(text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

DeskCard::DeskCard(const QString &title, QWidget *parent) : QFrame(parent)
{
    setThemeRole(this, ThemeRole::Card);
    // A card is never squeezed below its lines: the list scrolls instead.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(14, 12, 14, 12);
    m_column->setSpacing(4);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.1);
    m_title->setFont(bold);
    m_title->setAccessibleName(title);
    m_column->addWidget(m_title);
    setAccessibleName(title);
}

QLabel *DeskCard::addLine(const QString &text, Tone tone)
{
    auto *line = new QLabel(text, this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->setAccessibleName(text);
    if (tone != Tone::Normal) {
        const AppTheme theme = themeOf(this);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        if (tone == Tone::Small) {
            QFont small = line->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            line->setFont(small);
        }
    }
    // The action row is the last item of the column. With a title, one line and the row the count
    // is 3, so the new line goes in at index 2 and pushes the row down.
    if (m_actions) {
        // Lines go above the action row.
        m_column->insertWidget(m_column->count() - 1, line);
    } else {
        m_column->addWidget(line);
    }
    return line;
}

QPushButton *DeskCard::addAction(const QString &text, const char *variant)
{
    // Made on demand, so a card without actions has no empty row; addLine also uses the pointer to
    // tell whether the row exists.
    if (!m_actions) {
        auto *row = new QWidget(this);
        m_actions = new FlowLayout(row);
        m_column->addWidget(row);
    }
    auto *button = new QPushButton(plain(text), this);
    button->setAccessibleName(text);
    // Otherwise Enter in a surrounding dialog could press this button.
    button->setAutoDefault(false);
    // A filled button carries no variant property; the others are named in it.
    if (qstrcmp(variant, "filled") != 0)
        button->setProperty(ThemeRole::ButtonVariant, variant);
    m_actions->addWidget(button);
    return button;
}

void DeskCard::setAttention(bool attention)
{
    if (!attention) {
        setStyleSheet(QString());
        return;
    }
    const AppTheme theme = themeOf(this);
    // The background is limited to the card itself, while the text colour reaches its labels.
    // Muted and small lines keep their own colour, since a widget's own style sheet wins over an
    // inherited one.
    setStyleSheet(QStringLiteral("DeskCard { background: %1; } QLabel { color: %2; }")
                      .arg(theme.scheme.errorContainer.name(), theme.scheme.onErrorContainer.name()));
}
