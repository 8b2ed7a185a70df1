#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "base/util/json.h"
#include "gui/shell/page_context.h"

class LoginPage;
class QStackedLayout;
class Session;
class WorkspaceView;

// The one screen under the root view. It watches the Session and shows the sign-in page, the
// business chooser, the status screen or the workspace with the pages of the user's role and
// the business's modules, and it moves between pages for the side navigation, the pages'
// openPage and the checkout hand-over.
class Shell : public QWidget {
    Q_OBJECT
public:
    enum class View { SignIn, Chooser, Status, Workspace };

    explicit Shell(Session *session, QWidget *parent = nullptr);

    View view() const { return m_view; }
    QString currentPageKey() const { return m_currentPage; }
    QStringList pageList() const;
    QWidget *viewWidget() const { return m_viewWidget; }
    WorkspaceView *workspace() const;
    const std::optional<Json> &heldHandOver() const { return m_held; }

    // Makes a page current (the drawer stays as it is) and redraws.
    void openPage(const QString &key);
    // The checkout hand-over gate: a desk hands a record to the till. The record is taken only
    // when the user has an open shift in the record's branch; otherwise the desk is told why.
    // deskKey names the desk (its page key), which words the refusal; by default the current page.
    void handOver(Json document);
    void handOver(Json document, const QString &deskKey);
    // The till billed the held record: drop it and go back to the desk it came from.
    void billed();

public Q_SLOTS:
    void redraw();

private:
    PageContext pageContext() const;
    void showView(View view, QWidget *widget);
    void showWorkspace();
    void select(const QString &key);
    void dropStaleHandOver();

    Session *m_session;
    QStackedLayout *m_stack = nullptr;
    View m_view = View::SignIn;
    QPointer<QWidget> m_viewWidget;
    QString m_currentPage = QStringLiteral("Dashboard");
    std::optional<Json> m_held;
};
