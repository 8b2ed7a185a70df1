/*
 * Registers two page classes, each with one function that names a page and one that builds it.
 * Both share withScope, so the same key under another session scope names a different page.
 */
#include "gui/records/records_pages.h"

#include "base/session/session.h"
#include "gui/records/records_page.h"
#include "gui/records/staff_activity_page.h"
#include "gui/shell/page_registry.h"

namespace {

// A page is kept while the kind, the sign-in and the business stay; another business starts anew.
QString withScope(const QString &key, const PageContext &context)
{
    // Key "sales" with scope "a1" gives "sales|a1"; without a session it is "sales|".
    return key + QLatin1Char('|') + (context.session ? context.session->scope() : QString());
}

}  // namespace

void registerRecordsPages(PageRegistry &registry)
{
    registry.add({
        .pageClass = shell_pages::PageClass::Records,
        .identity = withScope,
        .build = [](const QString &key, const PageContext &context) -> QWidget * {
            // A context without a describe function falls back to describeFunction().
            return new RecordsPage(key, context.session, context.describe ? context.describe : describeFunction());
        },
    });
    registry.add({
        .pageClass = shell_pages::PageClass::StaffActivity,
        .identity = withScope,
        .build = [](const QString &, const PageContext &context) -> QWidget * {
            return new StaffActivityPage(context.api, context.describe ? context.describe : describeFunction());
        },
    });
}
