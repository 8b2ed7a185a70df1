/*
 * Keeps one registration per page class and answers with a page's identity or its widget. Both
 * lookups fall back when the class or its function is missing, to the page key and to a
 * placeholder page, so a caller need not ask has first.
 */
#include "gui/shell/page_registry.h"

#include "base/util/page_label.h"
#include "gui/shell/placeholder_page.h"

void PageRegistry::add(PageRegistration registration)
{
    // Read out before the next line moves the registration away.
    const int pageClass = int(registration.pageClass);
    m_pages.insert(pageClass, std::move(registration));
}

bool PageRegistry::has(shell_pages::PageClass pageClass) const
{
    return m_pages.contains(int(pageClass));
}

QString PageRegistry::identityFor(shell_pages::PageClass pageClass, const QString &key,
                                  const PageContext &context) const
{
    const auto found = m_pages.constFind(int(pageClass));
    if (found == m_pages.cend() || !found->identity)
        return key;
    return found->identity(key, context);
}

QWidget *PageRegistry::build(shell_pages::PageClass pageClass, const QString &key, const PageContext &context) const
{
    const auto found = m_pages.constFind(int(pageClass));
    if (found == m_pages.cend() || !found->build)
        return new PlaceholderPage(label(key));
    return found->build(key, context);
}

PageRegistry &pageRegistry()
{
    static PageRegistry registry;
    return registry;
}
