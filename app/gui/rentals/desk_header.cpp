/*
 * Lays out a bold heading above a wrapping strip of controls. The constructor builds the strip as
 * a child widget with its own flow layout, and the add methods put their controls there, finding
 * it by object name since no pointer is stored.
 */
#include "gui/rentals/desk_header.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/flow_layout.h"

namespace {

FlowLayout *row(QWidget *header)
{
    // The name must match the one set in the constructor, and that widget must keep a FlowLayout:
    // neither the lookup nor the cast is checked.
    return static_cast<FlowLayout *>(header->findChild<QWidget *>(QStringLiteral("controls"))->layout());
}

}  // namespace

DeskHeader::DeskHeader(const QString &title, int titlePoints, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSize(titlePoints);
    heading->setFont(font);
    heading->setAccessibleName(title);
    column->addWidget(heading);
    auto *controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("controls"));
    new FlowLayout(controls);
    column->addWidget(controls);
}

QPushButton *DeskHeader::addButton(const QString &label, bool filled)
{
    // Qt reads a single ampersand in button text as a shortcut marker, so "Pick & pack" is stored
    // as "Pick && pack" to display correctly. The accessible name keeps the plain label.
    auto *button = new QPushButton(QString(label).replace(QLatin1Char('&'), QLatin1String("&&")), this);
    button->setAccessibleName(label);
    button->setAutoDefault(false);
    if (!filled)
        button->setProperty(ThemeRole::ButtonVariant, "outlined");
    row(this)->addWidget(button);
    return button;
}

QPushButton *DeskHeader::addToggle(const QString &label, bool checked)
{
    QPushButton *toggle = addButton(label);
    toggle->setCheckable(true);
    toggle->setChecked(checked);
    return toggle;
}

QPushButton *DeskHeader::addRefresh()
{
    auto *button = new QPushButton(this);
    button->setIcon(deskIcon(DeskIcon::Refresh, themeOf(this).scheme.primary));
    button->setToolTip(QStringLiteral("Refresh"));
    button->setAccessibleName(QStringLiteral("Refresh"));
    button->setAutoDefault(false);
    button->setProperty(ThemeRole::ButtonVariant, "text");
    row(this)->addWidget(button);
    return button;
}

void DeskHeader::addWidget(QWidget *widget)
{
    widget->setParent(this);
    row(this)->addWidget(widget);
}
