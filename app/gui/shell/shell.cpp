/*
 * Picks one of four views from the Session's state and redraws when the Session changes or a page
 * is chosen. redraw tests in a fixed order: no user, no selected business, preparing or attention,
 * and last the workspace. The workspace view survives redraws and is given a fresh PageContext
 * each time. m_currentPage and m_held carry the page and the record for the till from one redraw
 * to the next; handOver fills m_held, and billing, signing out or a change of user or business
 * empties it.
 */
#include "gui/shell/shell.h"

#include <QStackedLayout>

#include "base/checkout/hand_over_gate.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "gui/signin/business_chooser.h"
#include "base/util/describe.h"
#include "gui/signin/login_page.h"
#include "gui/kit/message_bar.h"
#include "gui/shell/page_registry.h"
#include "base/session/request_scope.h"
#include "base/session/session.h"
#include "base/session/shell_pages.h"
#include "gui/kit/tavoly_brand.h"
#include "gui/shell/workspace_status_view.h"
#include "gui/shell/workspace_view.h"

Shell::Shell(Session *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Shell"));
    m_stack = new QStackedLayout(this);
    connect(session, &Session::changed, this, &Shell::redraw);
    // Shows the view for the session's present state without waiting for a first change; m_stack
    // must exist by then.
    redraw();
}

WorkspaceView *Shell::workspace() const
{
    return m_view == View::Workspace ? qobject_cast<WorkspaceView *>(m_viewWidget) : nullptr;
}

QStringList Shell::pageList() const
{
    return shell_pages::pageList(m_session->role(), m_session->modules());
}

void Shell::showView(View view, QWidget *widget)
{
    // Kept before m_viewWidget is overwritten, so the old view can be taken down once the new one
    // is on show.
    QWidget *previous = m_viewWidget;
    m_view = view;
    m_viewWidget = widget;
    m_stack->addWidget(widget);
    m_stack->setCurrentWidget(widget);
    if (previous && previous != widget) {
        // Later: the old view may be the sender of the click that brought us here.
        m_stack->removeWidget(previous);
        RequestScope::retire(previous);
        previous->hide();
        previous->deleteLater();
    }
}

void Shell::redraw()
{
    if (!m_session->me()) {
        m_held.reset();
        // A login page already on show is kept, with whatever was typed into it.
        if (m_view != View::SignIn || !qobject_cast<LoginPage *>(m_viewWidget)) {
            auto *login = new LoginPage(m_session, this);
            applyTheme(login, TavolyBrand::theme());
            showView(View::SignIn, login);
        }
        return;
    }
    if (const QString notice = m_session->takeNotice(); !notice.isEmpty())
        message(this, notice);
    // Runs before a view is chosen, so pageContext cannot pass on a record of another user or
    // business.
    dropStaleHandOver();
    if (!m_session->selected()) {
        showView(View::Chooser, new BusinessChooser(m_session, this));
        return;
    }
    if (m_session->preparing() || m_session->attention()) {
        showView(View::Status, new WorkspaceStatusView(m_session, this));
        return;
    }
    showWorkspace();
}

// Compares the stamps set in handOver with the session: a record stamped for business "b1" is
// dropped once "b2" is selected. With no business selected it is dropped outright.
void Shell::dropStaleHandOver()
{
    if (!m_held)
        return;
    const QString business = m_session->selected() ? json::textAt(*m_session->selected(), "id") : QString();
    if (json::textAt(*m_held, "_session_user") != m_session->userId()
        || !m_session->selected() || json::textAt(*m_held, "_business") != business)
        m_held.reset();
}

void Shell::showWorkspace()
{
    auto *view = workspace();
    // Signals are connected just when the view is made; doing so at each redraw would handle one
    // click several times.
    if (!view) {
        view = new WorkspaceView(m_session, this);
        connect(view, &WorkspaceView::pageChosen, this, &Shell::select);
        connect(view, &WorkspaceView::switchBusinessRequested, this,
                [this] { m_session->clearBusiness(true); });
        connect(view, &WorkspaceView::signOutRequested, this, [this] { m_session->logout(); });
        showView(View::Workspace, view);
    }
    const QStringList pages = pageList();
    // Must come before pageContext, which copies m_currentPage into recordKind and into the
    // checkout callback.
    m_currentPage = shell_pages::currentOrFirst(m_currentPage, pages);
    const PageContext context = pageContext();
    const auto pageClass = shell_pages::pageClassFor(m_currentPage, m_session->role(), m_session->modules());
    view->show(pages, m_currentPage, pageClass,
               pageRegistry().identityFor(pageClass, m_currentPage, context), context);
}

void Shell::select(const QString &key)
{
    m_currentPage = key;
    if (auto *view = workspace())
        view->closeDrawer();
    redraw();
}

void Shell::openPage(const QString &key)
{
    m_currentPage = key;
    redraw();
}

void Shell::handOver(Json document)
{
    handOver(std::move(document), m_currentPage);
}

void Shell::handOver(Json document, const QString &deskKey)
{
    // A refusal returns before anything changes: the page and a record held earlier both stay.
    if (const std::optional<QString> refusal =
            handOverGate::refusal(document, m_session->shift(), m_session->branch(), deskKey)) {
        message(this, *refusal);
        return;
    }
    const QString business = m_session->selected() ? json::textAt(*m_session->selected(), "id") : QString();
    m_held = handOverGate::stamped(document, m_session->userId(), business);
    m_currentPage = QStringLiteral("Checkout");
    redraw();
}

void Shell::billed()
{
    // Read before the reset, because the kind decides which desk to return to.
    const QString kind = m_held ? json::textAt(*m_held, "_kind") : QString();
    m_held.reset();
    m_currentPage = handOverGate::returnPage(kind);
    redraw();
}

PageContext Shell::pageContext() const
{
    PageContext context;
    context.session = m_session;
    context.api = m_session->api();
    context.role = m_session->role();
    context.userId = m_session->userId();
    context.shiftId = m_session->shift();
    context.administrator = m_session->role() == QLatin1String("administrator");
    context.refreshCounter = m_session->api()->writeGeneration();
    context.recordKind = m_currentPage;
    context.document = m_held;
    context.describe = describeFunction();
    Session *session = m_session;
    context.refreshSession = [session]() -> QCoro::Task<> {
        // The captured session is used before the first suspension, since a coroutine lambda's
        // captures live in the lambda object and not in the coroutine's frame.
        QCoro::Task<> refreshing = session->refresh();
        co_await std::move(refreshing);
    };
    // Pages may keep these callbacks; the pointer turns null when the Shell is destroyed, and a
    // late call then does nothing.
    QPointer<Shell> self(const_cast<Shell *>(this));
    context.openPage = [self](const QString &key) {
        if (self)
            self->openPage(key);
    };
    // Fixed now, so a checkout that finishes after the user has moved on still names the desk it
    // came from.
    const QString desk = m_currentPage;
    context.onCheckout = [self, desk](Json document) {
        if (self)
            self->handOver(std::move(document), desk);
    };
    context.onBilled = [self] {
        if (self)
            self->billed();
    };
    return context;
}
