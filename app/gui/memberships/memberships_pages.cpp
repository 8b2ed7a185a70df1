#include "gui/memberships/memberships_pages.h"

#include "base/session/session.h"
#include "gui/memberships/loyalty_desk_page.h"
#include "gui/memberships/member_class_desk_page.h"
#include "gui/memberships/membership_desk_page.h"
#include "gui/memberships/prepaid_desk_page.h"
#include "gui/shell/page_registry.h"

namespace {

// A desk keeps its loaded list while the user and business stay; another business starts anew.
QString deskIdentity(const QString &key, const PageContext &context)
{
    return key + u'|' + (context.session ? context.session->scope() : QString());
}

}  // namespace

void registerMembershipsPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Memberships,
        .identity = deskIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new MembershipDeskPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::MemberClasses,
        .identity = deskIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new MemberClassDeskPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Loyalty,
        .identity = deskIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new LoyaltyDeskPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Prepaid,
        // Cash movements name the open shift the page was given: a new shift makes the page anew.
        .identity = [](const QString &key, const PageContext &context) {
            return deskIdentity(key, context) + u'|' + context.shiftId.value_or(QString());
        },
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new PrepaidDeskPage(context); },
    });
}
