/*
 * Sets up a wrapping plain-text label whose muted colour is taken once, at construction, from the
 * parent's theme, or its own without a parent.
 */
#include "gui/management/finance_empty.h"

#include "gui/kit/apply_theme.h"

FinanceEmpty::FinanceEmpty(const QString &line, QWidget *parent) : QLabel(line, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setContentsMargins(8, 30, 8, 30);
    setAccessibleName(line);
    const AppTheme theme = themeOf(parent ? parent : this);
    const QColor secondary = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.text;
    setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name()));
}
