/*
 * Shows one table as a fixed stack of symbol, name, details and occupancy, with texts and state
 * taken from dining_rules. The tile does not act on its button: the owner fetches it through
 * availabilityButton(), connects it and sets whether it is enabled.
 */
#include "gui/hospitality/dining_table_tile.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/hospitality/dining_rules.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_icons.h"

namespace {

constexpr QRgb Teal = 0xFF008B86;
constexpr QRgb Orange = 0xFFEF6C00;
constexpr QRgb Grey = 0xFF9E9E9E;

// The switch has no default, so a compiler can warn about a new enumerator; a value outside the
// enum falls through to grey.
QColor lookColor(dining_rules::TableLook look)
{
    switch (look) {
    case dining_rules::TableLook::Free: return QColor::fromRgba(Teal);
    case dining_rules::TableLook::Busy: return QColor::fromRgba(Orange);
    case dining_rules::TableLook::Closed: return QColor::fromRgba(Grey);
    }
    return QColor::fromRgba(Grey);
}

// Cuts the text at 270 pixels, just inside the 276 that a 300 pixel tile leaves between its
// margins. The full text stays in the tooltip and the accessible name.
QLabel *elided(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 270));
    label->setToolTip(text);
    label->setAccessibleName(text);
    return label;
}

}  // namespace

DiningTableTile::DiningTableTile(const Json &table, const QString &role, QWidget *parent) : QFrame(parent)
{
    setThemeRole(this, ThemeRole::Card);
    setMaximumSize(300, 200);
    setMinimumWidth(200);
    const QString name = json::textAt(table, "name");
    setAccessibleName(name);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    auto *symbol = new QLabel(this);
    const dining_rules::TableLook look = dining_rules::tableLook(table);
    symbol->setPixmap(deskIcon(DeskIcon::Table, lookColor(look)).pixmap(28, 28));
    // Says in words what the symbol otherwise shows by colour alone.
    symbol->setAccessibleName(look == dining_rules::TableLook::Closed ? QStringLiteral("Closed table")
                              : look == dining_rules::TableLook::Free ? QStringLiteral("Free table")
                                                                      : QStringLiteral("Table with open orders"));
    column->addWidget(symbol);
    QLabel *title = elided(name, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(elided(dining_rules::tableDetails(table), this));
    column->addWidget(elided(dining_rules::tableOccupancy(table), this));
    const QString action = dining_rules::tableAvailabilityLabel(table, role);
    // An empty label means no button, and m_availability stays null, so callers must check it.
    if (!action.isEmpty()) {
        m_availability = new QPushButton(action, this);
        m_availability->setAccessibleName(action);
        m_availability->setProperty(ThemeRole::ButtonVariant, "text");
        m_availability->setAutoDefault(false);
        column->addWidget(m_availability);
    }
}
