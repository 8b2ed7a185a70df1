/*
 * Frames a returnables desk with a title bar and a back button, holding at most one current desk
 * at a time. open() releases the former desk before it creates the next, and release() can also be
 * called alone.
 */
#include "gui/checkout/returnables_till_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/checkout/till_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/rentals/returnable_desk_page.h"

ReturnablesTillPage::ReturnablesTillPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("returnables-page"));
    const AppTheme theme = themeOf(parent);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 8, 12, 8);
    auto *bar = new QHBoxLayout();
    m_back = new QPushButton(tillIcon(TillIcon::Back, theme.scheme.primary), QStringLiteral("Back to the till"), this);
    m_back->setAccessibleName(m_back->text());
    m_back->setProperty(ThemeRole::ButtonVariant, "text");
    bar->addWidget(m_back);
    auto *title = new QLabel(QString::fromLatin1(kTitle), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    bar->addWidget(title, 1);
    m_column->addLayout(bar);
    // Only passes the click on; hiding the page or releasing the desk is left to whoever listens.
    connect(m_back, &QPushButton::clicked, this, &ReturnablesTillPage::closed);
}

void ReturnablesTillPage::open(ReturnableDesk::Inputs inputs)
{
    release();
    m_desk = new ReturnableDeskPage(std::move(inputs), this);
    m_column->addWidget(m_desk, 1);
    m_desk->show();
}

void ReturnablesTillPage::release()
{
    if (m_desk) {
        m_column->removeWidget(m_desk);
        m_desk->hide();
        // Deletion waits for the event loop, since the call may come from the desk's own signal.
        // Until then the desk is already hidden and out of the layout.
        m_desk->deleteLater();
    }
    // The pointer would become null only at the actual deletion. Clearing it now makes desk()
    // return null at once and a second release() harmless.
    m_desk.clear();
}
