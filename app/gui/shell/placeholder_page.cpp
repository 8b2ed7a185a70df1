/*
 * Stacks an icon, the given title and a fixed message in one centred column, all built once in the
 * constructor.
 */
#include "gui/shell/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "print/fonts/icon_font.h"
#include "gui/kit/tavoly_brand.h"

PlaceholderPage::PlaceholderPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlaceholderPage"));
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *icon = new QLabel(this);
    // The pixel ratio is read once, at construction.
    icon->setPixmap(IconFont::pixmap(Symbol::SettingsCog, QColor(TavolyBrand::DeepTeal), 56,
                                     devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto *heading = new QLabel(title, this);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    column->addWidget(heading);
    auto *text = new QLabel(QStringLiteral("This desk is not part of this build of TAVOLY POS yet. "
                                           "Its records stay on the platform and are safe."),
                            this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    // Spare height is shared 1 to 2, so the content sits above the middle: of 300 spare pixels,
    // 100 go above it and 200 below.
    column->addStretch(2);
}
