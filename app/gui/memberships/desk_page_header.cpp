/*
 * Builds the widgets that the desk pages have in common. A page makes its title row first, appends
 * its own buttons to the returned layout, and calls showDeskViews on each redraw to bring the view
 * buttons in line with the desk.
 */
#include "gui/memberships/desk_page_header.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStyle>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/apply_theme.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/desk_card.h"

QHBoxLayout *addDeskHeader(QVBoxLayout *column, QWidget *page, const QString &title, int pointSize)
{
    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("desk-title"));
    heading->setAccessibleName(title);
    QFont font = heading->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    heading->setFont(font);
    row->addWidget(heading);
    // The stretch follows the title, so the controls that the caller appends later end up at the
    // right edge.
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

QPushButton *deskRefreshButton(QWidget *page)
{
    auto *button = new QPushButton(page);
    button->setIcon(IconFont::icon(Symbol::Refresh, themeOf(page).scheme.onSurface));
    button->setToolTip(QStringLiteral("Refresh"));
    button->setAccessibleName(QStringLiteral("Refresh"));
    button->setProperty(ThemeRole::ButtonVariant, "text");
    return button;
}

QPushButton *deskViewButton(QWidget *page, const QString &label)
{
    auto *button = new QPushButton(label, page);
    button->setCheckable(true);
    button->setAccessibleName(label);
    button->setProperty(ThemeRole::ButtonVariant, "outlined");
    return button;
}

// The ids given to the buttons in the group must be the same numbers that the caller passes as
// chosen.
void showDeskViews(QButtonGroup *views, int chosen, bool enabled)
{
    for (QAbstractButton *button : views->buttons()) {
        const bool isChosen = views->id(button) == chosen;
        button->setEnabled(enabled);
        button->setChecked(isChosen);
        // Setting an invalid QVariant removes a dynamic property, and a button without a variant
        // is the filled one. Buttons that already hold the right value skip the repolish below.
        const QVariant variant = isChosen ? QVariant() : QVariant(QByteArray("outlined"));
        if (button->property(ThemeRole::ButtonVariant) != variant) {
            button->setProperty(ThemeRole::ButtonVariant, variant);
            // The style sheet reads the property when a widget is polished.
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
    }
}

DeskCard *accountCard(const QString &customerName)
{
    auto *card = new DeskCard(customerName);
    QFont font = card->title()->font();
    font.setPointSize(17);
    font.setBold(true);
    card->title()->setFont(font);
    return card;
}
