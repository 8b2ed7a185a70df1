/*
 * A checkable button whose theme variant property follows its checked state through restyle.
 */
#include "gui/kit/filter_chip.h"

#include <QStyle>

#include "gui/kit/apply_theme.h"

FilterChip::FilterChip(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    setAccessibleName(text);
    setAutoDefault(false);
    setCheckable(true);
    connect(this, &QPushButton::toggled, this, &FilterChip::restyle);
    restyle();
}

void FilterChip::setOn(bool on)
{
    // The blocker also silences the toggled connection to restyle, hence the direct call below.
    const QSignalBlocker blocker(this);
    setChecked(on);
    restyle();
}

void FilterChip::restyle()
{
    const QVariant variant = isChecked() ? QVariant() : QVariant(QByteArray("outlined"));
    if (property(ThemeRole::ButtonVariant) == variant)
        return;
    setProperty(ThemeRole::ButtonVariant, variant);
    // A changed dynamic property does not restyle a widget by itself; polishing again does.
    style()->unpolish(this);
    style()->polish(this);
}
