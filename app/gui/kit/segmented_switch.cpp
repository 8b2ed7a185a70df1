/*
 * Keeps a row of checkable buttons in step with one current index. A click and setCurrent() both
 * lead to restyle(), which redraws the segments from that index, but only a click that changes the
 * index emits chosen(). Buttons and icon makers share their positions in two lists, so both must
 * grow together.
 */
#include "gui/kit/segmented_switch.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

#include "gui/kit/apply_theme.h"

SegmentedSwitch::SegmentedSwitch(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
}

QPushButton *SegmentedSwitch::addSegment(const QString &text, IconOf icon)
{
    auto *button = new QPushButton(text, this);
    m_icons.append(std::move(icon));
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    button->setCheckable(true);
    const int index = int(m_segments.size());
    connect(button, &QPushButton::clicked, this, [this, index] {
        // The click has already unchecked this checkable button, so restyle() checks it again.
        if (index == m_current) {
            restyle();
            return;
        }
        setCurrent(index);
        Q_EMIT chosen(index);
    });
    layout()->addWidget(button);
    m_segments.append(button);
    restyle();
    return button;
}

void SegmentedSwitch::setCurrent(int index)
{
    if (index == m_current)
        return;
    m_current = index;
    restyle();
}

void SegmentedSwitch::restyle()
{
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        QPushButton *button = m_segments.at(i);
        const bool current = i == m_current;
        button->setChecked(current);
        const QVariant variant = current ? QVariant() : QVariant(QByteArray("outlined"));
        if (m_icons.at(i)) {
            const ColorScheme &scheme = themeOf(this).scheme;
            button->setIcon(m_icons.at(i)(current ? scheme.onPrimary : scheme.primary));
        }
        // Qt does not restyle a widget when a dynamic property changes, so it is polished again by
        // hand. An invalid variant removes the property, which gives the filled face.
        if (button->property(ThemeRole::ButtonVariant) != variant) {
            button->setProperty(ThemeRole::ButtonVariant, variant);
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
}
