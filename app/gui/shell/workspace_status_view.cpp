/*
 * Builds a centred, scrollable status page from the state the Session has at that moment: a
 * progress message while it prepares, or a failed access check with any further detail. The
 * constructor does all the work, and nothing in this class refreshes the texts later, so a changed
 * state needs a new view. The two buttons hand control back to the Session, which must outlive the
 * view because the handlers keep its plain pointer.
 */
#include "gui/shell/workspace_status_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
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

    // The body scrolls when the window is short, and its texts wrap inside a column at most 540
    // wide that otherwise takes the window's width: a centred column sized to its own hint
    // would give a wrapping text the height of one line and cut it.
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("status-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *surface = new QWidget(scroll);
    auto *rows = new QVBoxLayout(surface);
    auto *centre = new QHBoxLayout();
    auto *body = new QWidget(surface);
    body->setMaximumWidth(540);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The factors 1:100:1 give the body nearly all the width until its maximum stops it. On a
    // surface with 1000 to share it stays at 540, and the remaining 460 is split into about 230 on
    // each side.
    centre->addStretch(1);
    centre->addWidget(body, 100);
    centre->addStretch(1);
    // One part of the spare height goes above and two below, so 300 spare pixels put 100 over the
    // body and it sits a little above the middle.
    rows->addStretch(1);
    rows->addLayout(centre);
    rows->addStretch(2);
    scroll->setWidget(surface);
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
    // The detail is optional and is dereferenced only inside this test; without it the heading
    // stands alone. The text can be selected, so a user can copy it.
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
    // A second check cannot be started from here while the preparation is still running; the other
    // button stays usable.
    m_retry->setEnabled(!session->preparing());
    inner->addWidget(m_retry);
    auto *other = new QPushButton(QStringLiteral("Choose another business"), body);
    other->setProperty("variant", QStringLiteral("text"));
    other->setAccessibleName(other->text());
    inner->addWidget(other);

    column->addWidget(scroll, 1);
    connect(m_retry, &QPushButton::clicked, this, [session] { session->checkInstallation(); });
    connect(other, &QPushButton::clicked, this, [session] { session->clearBusiness(false); });
}
