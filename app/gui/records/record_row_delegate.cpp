/*
 * Paints one records row as a rounded card and asks for the same height for each row. The texts
 * come from the index: the title from the display role, the summary from
 * RecordSelectionModel::SubtitleRole. The icons and colours are fixed when the delegate is made.
 * paint() places the icon at the left, the chevron at the right and the texts between them, and
 * leaves the line breaks of the summary to drawWrapped().
 */
#include "gui/records/record_row_delegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "gui/records/record_selection_model.h"
#include "gui/records/records_icons.h"

namespace {

// At most `lines` lines of text in the rect, the last one cut with an ellipsis.
void drawWrapped(QPainter *painter, const QRect &rect, const QString &text, int lines)
{
    const QFontMetrics metrics(painter->font());
    QTextLayout layout(text, painter->font());
    layout.beginLayout();
    int y = rect.top();
    // Each round takes the next line from the layout, so a short text ends the loop early. The
    // last allowed line takes all the remaining text, not just its own part: with three lines, n =
    // 2 calls mid(start, -1), and elidedText() adds the ellipsis only when that rest is too wide.
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        const bool last = n == lines - 1;
        const QString part = text.mid(line.textStart(), last ? -1 : line.textLength());
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          last ? metrics.elidedText(part.simplified(), Qt::ElideRight, rect.width()) : part.trimmed());
        y += metrics.height();
    }
    layout.endLayout();
}

}  // namespace

// Members are set in the order the header declares them, so the chevron reads theme.text before
// m_theme takes the theme over by move.
RecordRowDelegate::RecordRowDelegate(QIcon kindIcon, AppTheme theme, QObject *parent)
    : QStyledItemDelegate(parent), m_kindIcon(std::move(kindIcon)),
      m_chevron(recordsIcon(RecordsIcon::Chevron, theme.text)), m_theme(std::move(theme))
{
}

QSize RecordRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), RowHeight);
}

void RecordRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // With a row height of 84 the card is 84 - 3 - 3 = 78 high, so the 28 px icon starts (78 - 28)
    // / 2 = 25 below its top.
    const QRect card = option.rect.adjusted(4, 3, -4, -3);
    QPainterPath shape;
    shape.addRoundedRect(card, 12, 12);
    const bool focused = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    painter->fillPath(shape, m_theme.card.background);
    painter->setPen(QPen(focused ? m_theme.scheme.primary : m_theme.card.border, focused ? 2 : 1));
    painter->drawPath(shape);

    const QRect iconRect(card.left() + 14, card.top() + (card.height() - 28) / 2, 28, 28);
    m_kindIcon.paint(painter, iconRect);
    const QRect chevronRect(card.right() - 34, card.top() + (card.height() - 22) / 2, 22, 22);
    m_chevron.paint(painter, chevronRect);

    const int left = iconRect.right() + 14;
    const QRect textArea(left, card.top() + 8, chevronRect.left() - 10 - left, card.height() - 16);
    QFont titleFont = option.font;
    titleFont.setBold(true);
    painter->setFont(titleFont);
    painter->setPen(m_theme.text);
    const QFontMetrics titleMetrics(titleFont);
    painter->drawText(QRect(textArea.left(), textArea.top(), textArea.width(), titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textArea.width()));
    QFont subtitleFont = option.font;
    subtitleFont.setPointSizeF(option.font.pointSizeF() * 0.9);
    painter->setFont(subtitleFont);
    painter->setPen(withOpacity(m_theme.text, 0.68));
    drawWrapped(painter,
                QRect(textArea.left(), textArea.top() + titleMetrics.height() + 2, textArea.width(),
                      textArea.height() - titleMetrics.height() - 2),
                index.data(RecordSelectionModel::SubtitleRole).toString(), 3);
    painter->restore();
}
