#include "gui/shell/workspace_status_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/kit/brand_logo.h"
#include "print/fonts/icon_font.h"
#include "base/session/session.h"
#include "gui/shell/shell_top_bar.h"
#include "gui/kit/tavoly_brand.h"

WorkspaceStatusView::WorkspaceStatusView(Session *session, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkspaceStatusView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ShellTopBar(QStringLiteral("TAVOLY POS"), session, this));

    auto *body = new QWidget(this);
    body->setMaximumWidth(540);
    auto *inner = new QVBoxLayout(body);
    inner->setSpacing(14);
    inner->addWidget(new BrandLogo(64, body), 0, Qt::AlignHCenter);
    auto *shield = new QLabel(body);
    shield->setPixmap(IconFont::pixmap(Symbol::ShieldTick, QColor(TavolyBrand::Teal), 64, devicePixelRatioF()));
    shield->setAlignment(Qt::AlignCenter);
    inner->addWidget(shield);
    auto *heading = new QLabel(session->preparing() ? session->preparingMessage()
                                                    : QStringLiteral("Access check failed"), body);
    heading->setObjectName(QStringLiteral("status-heading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    inner->addWidget(heading);
    if (session->attention()) {
        auto *attention = new QLabel(*session->attention(), body);
        attention->setObjectName(QStringLiteral("status-attention"));
        attention->setAlignment(Qt::AlignCenter);
        attention->setWordWrap(true);
        attention->setTextInteractionFlags(Qt::TextSelectableByMouse);
        inner->addWidget(attention);
    }
    m_retry = new QPushButton(QStringLiteral("Check again"), body);
    m_retry->setAccessibleName(m_retry->text());
    m_retry->setEnabled(!session->preparing());
    inner->addWidget(m_retry);
    auto *other = new QPushButton(QStringLiteral("Choose another business"), body);
    other->setProperty("variant", QStringLiteral("text"));
    other->setAccessibleName(other->text());
    inner->addWidget(other);

    column->addStretch(1);
    column->addWidget(body, 0, Qt::AlignHCenter);
    column->addStretch(2);
    connect(m_retry, &QPushButton::clicked, this, [session] { session->checkInstallation(); });
    connect(other, &QPushButton::clicked, this, [session] { session->clearBusiness(false); });
}
