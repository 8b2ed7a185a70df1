#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/json.h"
#include "core/page_context.h"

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
    // A desk hands a record to the till.
    void handOver(Json document);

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
