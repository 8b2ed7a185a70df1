/*
 * Makes the title row and buttons shared by desk pages. The row comes back as a layout without a
 * parent, so the page has to add it to its own.
 */
#include "gui/service/desk_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_icons.h"

QHBoxLayout *deskHeader(const QString &title, QWidget *page)
{
    auto *header = new QHBoxLayout;
    auto *label = new QLabel(title, page);
    QFont large = label->font();
    large.setBold(true);
    // Scales from the label's current font, so 10 points become 15.
    large.setPointSizeF(large.pointSizeF() * 1.5);
    label->setFont(large);
    label->setAccessibleName(title);
    header->addWidget(label);
    header->addStretch(1);
    return header;
}

QPushButton *headerButton(const QString &text, QWidget *parent, const char *variant)
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    if (variant)
        button->setProperty(ThemeRole::ButtonVariant, variant);
    return button;
}

QPushButton *refreshButton(QWidget *parent)
{
    // The text is empty because the button shows an icon only; the accessible name, set empty by
    // headerButton, is therefore replaced below.
    QPushButton *button = headerButton(QString(), parent, "text");
    button->setIcon(deskIcon(DeskIcon::Refresh, themeOf(parent).scheme.primary));
    button->setToolTip(QStringLiteral("Refresh"));
    button->setAccessibleName(QStringLiteral("Refresh"));
    return button;
}
