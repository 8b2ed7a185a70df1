#include "gui/management/management_pages.h"

#include "base/session/session.h"
#include "gui/management/dashboard_page.h"
#include "gui/management/erp_desk.h"
#include "gui/management/profit_report_page.h"
#include "gui/management/staff_commissions_page.h"
#include "gui/shell/page_registry.h"

namespace {

// A page keeps what it loaded while the user and business stay; another business starts anew.
QString scopedIdentity(const QString &key, const PageContext &context)
{
    return key + u'|' + (context.session ? context.session->scope() : QString());
}

}  // namespace

void registerManagementPages(PageRegistry &registry)
{
    // The dashboard follows the shell's redraws itself (another business resets it, a write since
    // the last redraw reloads it), so its identity is its key alone.
    registry.add({
        .pageClass = shell_pages::PageClass::Dashboard,
        .identity = {},
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new DashboardPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Reports,
        .identity = scopedIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new ProfitReportPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Commissions,
        .identity = scopedIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new StaffCommissionsPage(context); },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::Erp,
        .identity = scopedIdentity,
        .build = [](const QString &, const PageContext &context) -> QWidget * { return new ERPDesk(context); },
    });
}
