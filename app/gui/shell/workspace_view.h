#pragma once

#include <QPointer>
#include <QWidget>

#include "gui/shell/page_context.h"
#include "base/session/shell_pages.h"

class FinanceNavigation;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class Session;

// The workspace: the navy side panel with the side navigation, the top bar (title, display mode,
// connection chip, "Refresh data"), the header strip and the current page. Below 850 logical
// pixels the side panel becomes a drawer that the menu button opens.
class WorkspaceView : public QWidget {
    Q_OBJECT
public:
    static constexpr int WideFrom = 850;
    static constexpr int SidePanelWidth = 248;

    explicit WorkspaceView(Session *session, QWidget *parent = nullptr);

    // Shows the page list and the current page; the page is made anew only when its class or
    // identity differ from the page on show.
    void show(const QStringList &pages, const QString &current, shell_pages::PageClass pageClass,
              const QString &identity, const PageContext &context);
    // Drops the page on show, so the next show makes a fresh one.
    void discardPage();

    bool isCompact() const { return width() < WideFrom; }
    bool isDrawerOpen() const;
    void openDrawer();
    void closeDrawer();
    QWidget *currentPage() const { return m_page; }
    FinanceNavigation *navigation() const { return m_navigation; }

Q_SIGNALS:
    void pageChosen(const QString &key);
    void switchBusinessRequested();
    void signOutRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildSidePanel();
    QWidget *buildTopBar();
    QWidget *buildHeaderStrip();
    void arrange();
    void refreshData();
    void paintTopBarIcons();
    void updateChrome(const QString &current);

    Session *m_session;
    QWidget *m_sidePanel = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_main = nullptr;
    FinanceNavigation *m_navigation = nullptr;
    QLabel *m_panelBusiness = nullptr;
    QLabel *m_panelRole = nullptr;
    QToolButton *m_menuButton = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_modeButton = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QLabel *m_chipIcon = nullptr;
    QLabel *m_chipText = nullptr;
    QLabel *m_stripBusiness = nullptr;
    QLabel *m_stripRole = nullptr;
    QWidget *m_pageArea = nullptr;
    QVBoxLayout *m_pageLayout = nullptr;
    QLabel *m_demoBanner = nullptr;
    QPointer<QWidget> m_page;
    shell_pages::PageClass m_pageClass = shell_pages::PageClass::Dashboard;
    QString m_identity;
    bool m_drawerOpen = false;
};
