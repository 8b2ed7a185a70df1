#include "gui/checkout/returnables_till_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/shell/placeholder_page.h"

ReturnablesTillPage::ReturnablesTillPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("returnables-page"));
    const AppTheme theme = themeOf(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    auto *bar = new QHBoxLayout();
    m_back = new QPushButton(tillIcon(TillIcon::Back, theme.scheme.primary), QStringLiteral("Back to the till"), this);
    m_back->setAccessibleName(m_back->text());
    m_back->setProperty(ThemeRole::ButtonVariant, "text");
    bar->addWidget(m_back);
    auto *title = new QLabel(QString::fromLatin1(kTitle), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    bar->addWidget(title, 1);
    column->addLayout(bar);
    column->addWidget(new PlaceholderPage(QString::fromLatin1(kTitle), this), 1);
    connect(m_back, &QPushButton::clicked, this, &ReturnablesTillPage::closed);
}
