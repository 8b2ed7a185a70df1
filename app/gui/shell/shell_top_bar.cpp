#include "gui/shell/shell_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/kit/apply_theme.h"
#include "base/session/session.h"

ShellTopBar::ShellTopBar(const QString &title, Session *session, QWidget *parent) : QWidget(parent)
{
    setThemeRole(this, "topBar");
    setAttribute(Qt::WA_StyledBackground);
    setMinimumHeight(56);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 8, 12, 8);
    auto *heading = new QLabel(title, this);
    heading->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
    row->addWidget(heading, 1);
    auto *signOut = new QPushButton(QStringLiteral("Sign out"), this);
    signOut->setProperty("variant", QStringLiteral("text"));
    signOut->setAccessibleName(signOut->text());
    // Reached with Tab, it signs out with Enter as well as with Space (outside a dialog a button
    // takes Enter only when told to).
    signOut->setAutoDefault(true);
    row->addWidget(signOut);
    connect(signOut, &QPushButton::clicked, this, [session] { session->logout(); });
}
