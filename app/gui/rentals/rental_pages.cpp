/*
 * Tells the page registry how to identify and build the two rental desk pages. Both entries share
 * deskIdentity, so a new value in PageContext that a desk must not outlive belongs in that key;
 * the builders copy the context into the page they create.
 */
#include "gui/rentals/rental_pages.h"

#include "base/session/session.h"
#include "gui/rentals/rental_desk_page.h"
#include "gui/rentals/returnable_desk_page.h"
#include "gui/shell/page_registry.h"

namespace {

// A desk is made anew for another business, role or open shift: its actions and the shift its
// cash movements use follow them.
QString deskIdentity(const QString &key, const PageContext &context)
{
    // Key r, scope s, role owner and no open shift give "r|s|owner|"; opening shift 7 makes it
    // "r|s|owner|7", a different identity.
    return key + u'|' + (context.session ? context.session->scope() : QString()) + u'|' + context.role + u'|'
           + context.shiftId.value_or(QString());
}

}  // namespace

void registerRentalPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Rentals,
        .identity = deskIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new RentalDeskPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Returnables,
        .identity = deskIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            ReturnableDesk::Inputs inputs;
            inputs.session = context.session;
            inputs.api = context.api;
            inputs.role = context.role;
            inputs.shift = context.shiftId;
            // Without a describe function in the context, the one Inputs starts with stays in
            // place.
            if (context.describe)
                inputs.describe = context.describe;
            return new ReturnableDeskPage(std::move(inputs));
        },
    });
}
