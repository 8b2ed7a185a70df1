/*
 * Adds three entries to the page registry, one per desk, each pairing a page class with the shared
 * identity function and a builder that ignores the key and creates the page from its context,
 * without a parent.
 */
#include "gui/hospitality/hospitality_pages.h"

#include "base/session/session.h"
#include "gui/hospitality/accommodation_desk_page.h"
#include "gui/hospitality/hospitality_desk_page.h"
#include "gui/hospitality/production_desk_page.h"
#include "gui/shell/page_registry.h"

namespace {

// A desk keeps its loaded state while the same business is open; another business builds it anew.
QString businessIdentity(const QString &key, const PageContext &context)
{
    // With key "a" and scope "s1" the identity is "a|s1"; a context without a session gives "a|",
    // so the null pointer is not followed. Two businesses differ only through the scope part.
    return key + QLatin1Char('|') + (context.session ? context.session->scope() : QString());
}

}  // namespace

void registerHospitalityPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Hospitality,
        .identity = businessIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new HospitalityDeskPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Accommodation,
        .identity = businessIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new AccommodationDeskPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Production,
        .identity = businessIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new ProductionDeskPage(context); },
    });
}
