#pragma once

#include <QHash>
#include <QString>

#include <functional>

#include "base/session/shell_pages.h"
#include "gui/shell/page_context.h"

class QWidget;

// One kind of workspace page, as the subsystem that owns it registers it from its own gui folder
// (app/gui/<subsystem>/<subsystem>_pages.cpp, one function register<Subsystem>Pages called by the
// composition root). Which keys a user is offered, in which order and navigation group, under
// which title and icon and for which role and modules, are the widget-free page-list rules in
// base/session (shell_pages, navigation_layout, page_icons, page_label), tested as one table; they
// name every page of every desk already, so a desk only registers what it builds.
struct PageRegistration {
    // The page class the registration builds. The page-list rules map each page key to one class,
    // so one registration serves every key of its class (the records browser serves "products",
    // "stock", "sales", ...).
    shell_pages::PageClass pageClass = shell_pages::PageClass::Dashboard;
    // The identity that, with the class, decides whether a redraw keeps the page on show (and its
    // loaded state) or makes it anew. Not set: the page key.
    std::function<QString(const QString &key, const PageContext &context)> identity = {};
    // Makes the page for a key; the shell owns it. A page that wants the values of later redraws
    // without being made anew implements ShellPage.
    std::function<QWidget *(const QString &key, const PageContext &context)> build = {};
};

// The pages the workspace can show, by page class. The shell reads it and includes no desk; a
// class nobody registered shows a placeholder page titled after the key.
class PageRegistry {
public:
    // Adds a page kind; a second registration of the same class replaces the first.
    void add(PageRegistration registration);
    bool has(shell_pages::PageClass pageClass) const;
    void clear() { m_pages.clear(); }

    QString identityFor(shell_pages::PageClass pageClass, const QString &key, const PageContext &context) const;
    QWidget *build(shell_pages::PageClass pageClass, const QString &key, const PageContext &context) const;

private:
    QHash<int, PageRegistration> m_pages;
};

// The application's registry. The composition root (gui/app_entry.cpp) fills it before the shell
// shows a page; tests fill it the same way with registerApplicationPages.
PageRegistry &pageRegistry();
