/*
 * Lays out the frame around the current page and swaps pages inside it. The constructor builds the
 * parts once; after that show() is the entry point, refreshing the navigation and the labels from
 * the Session and then either updating the page on show or replacing it. User choices leave as
 * signals, so the page changes only when the owner calls show() again. arrange() alone decides
 * where the side panel lives, from the width and the drawer flag, and everything that changes
 * either of them ends there.
 */
#include "gui/shell/workspace_view.h"

#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "gui/kit/apply_theme.h"
#include "gui/kit/brand_logo.h"
#include "base/util/describe.h"
#include "gui/kit/desktop_color_scheme.h"
#include "gui/shell/finance_navigation.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/message_bar.h"
#include "gui/shell/page_registry.h"
#include "base/util/page_label.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"
#include "gui/kit/tavoly_brand.h"
#include "base/session/workspace_appearance.h"

namespace {

const QString DemoText = QStringLiteral(
    "DEMO ONLY · Simulated payments · Shared account, samples reset · Do not enter personal information");

QPushButton *panelEntry(Symbol symbol, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(IconFont::icon(symbol, QColor(FinanceNavigation::IdleSymbol)), text, parent);
    button->setAccessibleName(text);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #D8E5EF; text-align: left; padding: 10px 14px;"
        " border: none; border-radius: 10px; min-height: 0px; }"
        "QPushButton:hover { background: rgba(255,255,255,0.08); }"));
    return button;
}

// Runs detached: a QCoro task starts at once and carries on when its returned Task is dropped, as
// refreshData() does. A failure must therefore be caught here, since no caller awaits it.
QCoro::Task<> runRefresh(QWidget *view, Session *session)
{
    // Taken before the wait, to record the state the refresh began in. After the wait the view is
    // touched only behind stillSame(), so a late failure is not reported once that state has
    // changed.
    const RequestScope started(session, view);
    try {
        QCoro::Task<> refreshing = session->refresh();
        co_await std::move(refreshing);
    } catch (...) {
        if (started.stillSame())
            message(view, describe(std::current_exception()));
    }
}

}  // namespace

WorkspaceView::WorkspaceView(Session *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("WorkspaceView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *rowHolder = new QWidget(this);
    m_row = new QHBoxLayout(rowHolder);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_sidePanel = buildSidePanel();
    m_row->addWidget(m_sidePanel);

    // Has to exist before buildTopBar() and buildHeaderStrip(), which use it as the parent of
    // their widgets.
    m_main = new QWidget(rowHolder);
    auto *mainColumn = new QVBoxLayout(m_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(0);
    mainColumn->addWidget(buildTopBar());
    mainColumn->addWidget(buildHeaderStrip());
    m_pageArea = new QWidget(m_main);
    m_pageLayout = new QVBoxLayout(m_pageArea);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    mainColumn->addWidget(m_pageArea, 1);
    m_row->addWidget(m_main, 1);
    outer->addWidget(rowHolder, 1);

    m_demoBanner = new QLabel(DemoText, this);
    m_demoBanner->setObjectName(QStringLiteral("demo-banner"));
    m_demoBanner->setAlignment(Qt::AlignCenter);
    m_demoBanner->setWordWrap(true);
    m_demoBanner->setStyleSheet(QStringLiteral(
        "background: #FFF4C2; color: #5D4037; font-weight: 600; padding: 6px;"));
    outer->addWidget(m_demoBanner);

    // The drawer's shade over the content in the compact layout; a click closes the drawer.
    m_scrim = new QPushButton(this);
    m_scrim->setAccessibleName(QStringLiteral("Close navigation"));
    m_scrim->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.35); border: none;"));
    m_scrim->hide();
    connect(static_cast<QPushButton *>(m_scrim), &QPushButton::clicked, this, &WorkspaceView::closeDrawer);
    // The mode can change from outside this menu, so the check marks are set again from the stored
    // mode. setChecked() does not emit triggered, so this cannot call setMode() again and loop.
    connect(&workspaceAppearance(), &WorkspaceAppearance::changed, this, [this] {
        paintTopBarIcons();
        const DisplayMode mode = workspaceAppearance().mode();
        for (QAction *action : m_modeButton->menu()->actions())
            action->setChecked(action->data().toInt() == int(mode));
    });
    // In the system mode the theme can change while the stored mode stays the same, so the icons
    // also follow the desktop's own signal.
    connect(&DesktopColorScheme::instance(), &DesktopColorScheme::changed, this,
            &WorkspaceView::paintTopBarIcons);
    paintTopBarIcons();
    // Comes last because arrange() uses the panel, the scrim, the menu button and the chip text
    // without null checks.
    arrange();
}

void WorkspaceView::paintTopBarIcons()
{
    // Drawn in the text colour of the theme in force, so they stay visible in the dark mode.
    const QColor ink = currentWorkspaceTheme().topBarForeground;
    m_menuButton->setIcon(IconFont::icon(Symbol::Menu, ink));
    m_modeButton->setIcon(IconFont::icon(Symbol::Contrast, ink));
    m_refreshButton->setIcon(IconFont::icon(Symbol::Refresh, ink));
}

QWidget *WorkspaceView::buildSidePanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("side-panel"));
    panel->setFixedWidth(SidePanelWidth);
    panel->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background on the panel itself; a bare declaration would be
    // inherited by the child widgets too.
    panel->setStyleSheet(QStringLiteral("#side-panel { background: #102A43; }"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 18, 12, 14);
    column->setSpacing(6);
    auto *logoBox = new QWidget(panel);
    logoBox->setObjectName(QStringLiteral("logo-box"));
    logoBox->setAttribute(Qt::WA_StyledBackground);
    logoBox->setStyleSheet(QStringLiteral("#logo-box { background: white; border-radius: 12px; }"));
    auto *logoRow = new QHBoxLayout(logoBox);
    logoRow->setContentsMargins(10, 6, 10, 6);
    logoRow->addWidget(new BrandLogo(48, logoBox), 0, Qt::AlignLeft);
    column->addWidget(logoBox, 0, Qt::AlignLeft);
    column->addSpacing(6);
    m_panelBusiness = new QLabel(panel);
    m_panelBusiness->setWordWrap(true);
    m_panelBusiness->setStyleSheet(QStringLiteral("color: white; font-weight: 700; font-size: 15px;"));
    m_panelRole = new QLabel(panel);
    m_panelRole->setStyleSheet(QStringLiteral("color: #9FB3C8;"));
    column->addWidget(m_panelBusiness);
    column->addWidget(m_panelRole);
    column->addSpacing(6);
    // Starts with no pages; show() supplies the list and the current key. A click only emits the
    // key and does not touch the page here.
    m_navigation = new FinanceNavigation({}, QString(), label,
                                         [this](const QString &key) { Q_EMIT pageChosen(key); }, panel);
    column->addWidget(m_navigation, 1);
    auto *divider = new QFrame(panel);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.15);"));
    column->addWidget(divider);
    auto *switchBusiness = panelEntry(Symbol::SwapArrows, QStringLiteral("Switch business"), panel);
    auto *signOut = panelEntry(Symbol::LogOut, QStringLiteral("Sign out"), panel);
    column->addWidget(switchBusiness);
    column->addWidget(signOut);
    // The drawer closes before the signal goes out, so listeners find the layout settled. Sign out
    // follows the same order.
    connect(switchBusiness, &QPushButton::clicked, this, [this] {
        closeDrawer();
        Q_EMIT switchBusinessRequested();
    });
    connect(signOut, &QPushButton::clicked, this, [this] {
        closeDrawer();
        Q_EMIT signOutRequested();
    });
    return panel;
}

// Stores the widgets that other methods update: paintTopBarIcons() fills the three tool buttons,
// updateChrome() the title and chip, and arrange() switches the menu button and the chip text. The
// buttons get no icon here, so the constructor has to call paintTopBarIcons() afterwards.
QWidget *WorkspaceView::buildTopBar()
{
    auto *bar = new QWidget(m_main);
    setThemeRole(bar, "topBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setMinimumHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    m_menuButton = new QToolButton(bar);
    m_menuButton->setAccessibleName(QStringLiteral("Open navigation"));
    m_menuButton->setToolTip(QStringLiteral("Open navigation"));
    m_menuButton->setAutoRaise(true);
    connect(m_menuButton, &QToolButton::clicked, this, &WorkspaceView::openDrawer);
    row->addWidget(m_menuButton);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("page-title"));
    m_title->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 700;"));
    row->addWidget(m_title, 1);

    m_modeButton = new QToolButton(bar);
    m_modeButton->setToolTip(QStringLiteral("Display mode"));
    m_modeButton->setAccessibleName(QStringLiteral("Display mode"));
    m_modeButton->setAutoRaise(true);
    m_modeButton->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(m_modeButton);
    auto *group = new QActionGroup(menu);
    const std::pair<DisplayMode, QString> modes[] = {
        {DisplayMode::System, QStringLiteral("System appearance")},
        {DisplayMode::Light, QStringLiteral("Light appearance")},
        {DisplayMode::Dark, QStringLiteral("Dark appearance")},
    };
    for (const auto &[mode, text] : modes) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        // The mode travels with the action as an int; the handler for appearance changes compares
        // this value to find the action to check.
        action->setData(int(mode));
        action->setChecked(workspaceAppearance().mode() == mode);
        group->addAction(action);
        // The init-capture copies the mode: a structured binding cannot be captured by name before
        // C++20, and a reference would dangle once the loop is over.
        connect(action, &QAction::triggered, this,
                [mode = mode] { workspaceAppearance().setMode(mode); });
    }
    m_modeButton->setMenu(menu);
    row->addWidget(m_modeButton);

    auto *chip = new QWidget(bar);
    chip->setObjectName(QStringLiteral("connection-chip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    // The chip's colours are fixed rather than themed, so its icon and text need no repaint when
    // the display mode changes.
    chip->setStyleSheet(QStringLiteral("#connection-chip { background: #E5F6F4; border-radius: 14px; }"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 4, 12, 4);
    m_chipIcon = new QLabel(chip);
    m_chipText = new QLabel(chip);
    m_chipText->setStyleSheet(QStringLiteral("color: #102A43; font-weight: 600;"));
    chipRow->addWidget(m_chipIcon);
    chipRow->addWidget(m_chipText);
    row->addWidget(chip);

    auto *refresh = new QToolButton(bar);
    m_refreshButton = refresh;
    refresh->setToolTip(QStringLiteral("Refresh data"));
    refresh->setAccessibleName(QStringLiteral("Refresh data"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &WorkspaceView::refreshData);
    row->addWidget(refresh);
    return bar;
}

QWidget *WorkspaceView::buildHeaderStrip()
{
    auto *strip = new QWidget(m_main);
    strip->setObjectName(QStringLiteral("header-strip"));
    setThemeRole(strip, "card");
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    auto *amber = new QWidget(strip);
    amber->setFixedSize(6, 22);
    amber->setStyleSheet(QStringLiteral("background: #FFB547; border-radius: 3px;"));
    row->addWidget(amber);
    m_stripBusiness = new QLabel(strip);
    m_stripBusiness->setStyleSheet(QStringLiteral("font-weight: 600;"));
    row->addWidget(m_stripBusiness, 1);
    m_stripRole = new QLabel(strip);
    m_stripRole->setStyleSheet(QStringLiteral("color: #6B7C8F;"));
    row->addWidget(m_stripRole);
    return strip;
}

// This overload hides QWidget::show(), so a call without arguments needs the base class named. The
// navigation and labels are refreshed on every call, even when the page is kept. With the same
// class and identity the existing page receives the new context and keeps its own state; if the
// identity goes from "a" to "b", the page is replaced although its class is equal.
void WorkspaceView::show(const QStringList &pages, const QString &current,
                         shell_pages::PageClass pageClass, const QString &identity,
                         const PageContext &context)
{
    m_navigation->setPages(pages, current);
    updateChrome(current);
    // m_page is tested first because the stored class starts as Dashboard and the identity as
    // empty, which could match the very first request. The QPointer also reads null if the page
    // was destroyed elsewhere.
    if (m_page && m_pageClass == pageClass && m_identity == identity) {
        // A page that is not a ShellPage has no contextChanged() and simply stays as it is.
        if (auto *page = dynamic_cast<ShellPage *>(m_page.data()))
            page->contextChanged(context);
        return;
    }
    discardPage();
    m_pageClass = pageClass;
    m_identity = identity;
    // The registry must return a widget, as the result is used at once. The layout takes it into
    // the page area, and since setParent() leaves a widget hidden, it is shown explicitly.
    m_page = pageRegistry().build(pageClass, current, context);
    m_page->setParent(m_pageArea);
    m_pageLayout->addWidget(m_page);
    m_page->show();
    // A page whose first input is known (its focus proxy, such as a search field) takes the
    // keyboard as soon as it is chosen, so typing after a click in the navigation lands there.
    if (m_page->focusProxy())
        m_page->setFocus(Qt::OtherFocusReason);
}

// The page leaves the screen now but is deleted from the event loop, because the call may come
// from one of its own signal handlers. Its request scopes are retired first, while the object
// still exists.
void WorkspaceView::discardPage()
{
    if (m_page) {
        RequestScope::retire(m_page);
        m_page->hide();
        m_page->deleteLater();
    }
    // The QPointer would go on pointing at the page until the deferred deletion, and show() could
    // then take the discarded page for the current one.
    m_page = nullptr;
}

// Copies the Session's state into the labels. With no business selected the name is empty. The
// chip reflects the connection at the time of this call, so a change in between shows up at the
// next show().
void WorkspaceView::updateChrome(const QString &current)
{
    const QString business = m_session->selected() ? json::textAt(*m_session->selected(), "name") : QString();
    const QString role = label(m_session->role());
    m_panelBusiness->setText(business);
    m_panelRole->setText(role);
    m_stripBusiness->setText(business);
    m_stripRole->setText(role);
    m_title->setText(label(current));
    const bool online = m_session->online();
    m_chipIcon->setPixmap(IconFont::pixmap(online ? Symbol::CloudTick : Symbol::CloudCrossed,
                                           QColor(TavolyBrand::DeepTeal), 18, devicePixelRatioF()));
    m_chipIcon->setAccessibleName(online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    m_chipText->setText(online ? QStringLiteral("Online") : QStringLiteral("Offline"));
    // Only a JSON object under "demo" turns the banner on; a missing entry, null or a plain true
    // keeps it hidden, as does a Session without a user.
    const Json demo = m_session->me() ? json::at(*m_session->me(), "demo") : Json();
    m_demoBanner->setVisible(demo.is_object());
    arrange();
}

// Can be called repeatedly: the panel is moved only when it is in the wrong place, while
// visibility and geometry are set each time. At a width of 849 the panel floats over the content
// as a drawer; at 850 it is back as the first item of the row.
void WorkspaceView::arrange()
{
    const bool compact = isCompact();
    m_menuButton->setVisible(compact);
    m_chipText->setVisible(!compact);
    if (compact) {
        // The row had made its own holder the parent. Taking the panel out of the layout and
        // hanging it on this view lets it overlap the content, which then gets the full width.
        if (m_sidePanel->parentWidget() != this) {
            m_row->removeWidget(m_sidePanel);
            m_sidePanel->setParent(this);
        }
        m_sidePanel->setVisible(m_drawerOpen);
        m_scrim->setVisible(m_drawerOpen);
        // Neither widget is in a layout now, so both must be sized by hand whenever the view is
        // resized.
        m_scrim->setGeometry(rect());
        m_sidePanel->setGeometry(0, 0, SidePanelWidth, height());
        // The order matters: the scrim rises above the content, then the panel above the scrim, or
        // the scrim would cover the drawer and take its clicks.
        m_scrim->raise();
        m_sidePanel->raise();
    } else {
        // Forgets an open drawer, so narrowing the window again starts with it closed.
        m_drawerOpen = false;
        m_scrim->hide();
        if (m_row->indexOf(m_sidePanel) < 0) {
            m_sidePanel->setParent(m_row->parentWidget());
            m_row->insertWidget(0, m_sidePanel);
        }
        m_sidePanel->show();
    }
}

// The flag is cleared only when arrange() runs, so the width is checked too and a wide view does
// not report a drawer.
bool WorkspaceView::isDrawerOpen() const
{
    return isCompact() && m_drawerOpen;
}

void WorkspaceView::openDrawer()
{
    // Keeps the flag from being set in the wide layout, where the panel is part of the row.
    if (!isCompact())
        return;
    m_drawerOpen = true;
    arrange();
}

void WorkspaceView::closeDrawer()
{
    if (!m_drawerOpen)
        return;
    m_drawerOpen = false;
    arrange();
}

// Covers both crossing the width limit and stretching an open drawer and its scrim to the new
// size.
void WorkspaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void WorkspaceView::refreshData()
{
    runRefresh(QPointer<QWidget>(this), m_session);
}
