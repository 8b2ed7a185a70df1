/*
 * Builds one titled section as a column of header, subtitle and body, and paints the rounded
 * surface behind them. The constructor creates the labels and the optional button once and takes
 * over the body it is handed. paintEvent reads the theme again at each repaint, while the
 * subtitle's colour stays as it was set at construction.
 */
#include "gui/management/finance_panel.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/app_theme.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/flow_layout.h"

FinancePanel::FinancePanel(const QString &title, const QString &subtitle, QWidget *body, const QString &action,
                           QWidget *parent)
    : QFrame(parent), m_body(body)
{
    const AppTheme theme = themeOf(parent ? parent : this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    auto *line = new FlowLayout(header, 12);
    line->setSpread(true);
    line->setCentredVertically(true);
    m_title = new QLabel(title, header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAccessibleName(title);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    line->addWidget(m_title);
    // Without an action text m_action stays null, so a caller of actionButton() has to check it.
    if (!action.isEmpty()) {
        m_action = new QPushButton(action, header);
        m_action->setProperty(ThemeRole::ButtonVariant, "text");
        m_action->setAccessibleName(action);
        line->addWidget(m_action);
    }
    column->addWidget(header);
    column->addSpacing(5);

    m_subtitle = new QLabel(subtitle, this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setAccessibleName(subtitle);
    QFont small = m_subtitle->font();
    small.setPixelSize(12);
    m_subtitle->setFont(small);
    const QColor secondary = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.text;
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
    column->addWidget(m_subtitle);
    column->addSpacing(16);
    // The body is dereferenced here, so it must not be null.
    body->setParent(this);
    column->addWidget(body);
    // The stretch takes up spare height, so a panel made taller than its content keeps the body
    // directly under the subtitle.
    column->addStretch(1);
}

void FinancePanel::paintEvent(QPaintEvent *)
{
    const AppTheme theme = themeOf(this);
    const QColor outline = theme.scheme.outlineVariant.isValid() ? theme.scheme.outlineVariant : theme.scheme.outline;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    // Half a pixel of inset keeps the 1 px outline inside the widget: at a width of 100 the path
    // runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, theme.scheme.surface);
    painter.setPen(QPen(withOpacity(outline, 0.70), 1));
    painter.drawPath(shape);
}
