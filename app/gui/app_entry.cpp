#include "base/platform/app_entry.h"

#include <QCoreApplication>
#include <QTimer>

#include "base/platform/platform.h"
#include "base/session/session.h"
#include "base/util/assets.h"
#include "base/util/freed_memory.h"
#include "gui/account/account_pages.h"
#include "gui/app_entry.h"
#include "gui/appearance/appearance_pages.h"
#include "gui/catalogue/catalogue_pages.h"
#include "gui/catalogue/batch_desk_services.h"
#include "gui/catalogue/import_pricing_pages.h"
#include "gui/catalogue/liquor_pages.h"
#include "gui/checkout/checkout_pages.h"
#include "gui/kit/wheel_guard.h"
#include "gui/hospitality/hospitality_pages.h"
#include "gui/management/management_pages.h"
#include "gui/memberships/memberships_pages.h"
#include "gui/receipts/checkout_receipts.h"
#include "gui/records/records_pages.h"
#include "gui/rentals/rental_pages.h"
#include "gui/service/service_pages.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/tavoly_app.h"
#include "gui/sync/sync_pages.h"
#include "print/fonts/interface_fonts.h"

// The composition root: the one place that knows every subsystem. A new desk adds its
// register<Desk>Pages call here.
void registerApplicationPages(PageRegistry &registry)
{
    registerCheckoutPages(registry);
    registerSyncPages(registry);
    registerAccountPages(registry);
    registerAppearancePages(registry);
    registerRecordsPages(registry);
    connectVariationAndBatchServices();
    registerHospitalityPages(registry);
    registerMembershipsPages(registry);
    registerServicePages(registry);
    registerRentalPages(registry);
    registerManagementPages(registry);
    registerCataloguePages(registry);
    registerImportPricingPages(registry);
    registerLiquorPages(registry);
}

namespace {

// What the application adds to its one Session before the saved sign-in is restored.
void wireSession(Session *session)
{
    // Every refresh with a business warms the till's receipt profile and assets, without waiting.
    QObject::connect(session, &Session::businessRefreshStarted, session,
                     [](std::shared_ptr<Api> api) { cacheTillReceiptProfile(std::move(api)); });
}

}  // namespace

extern "C" Q_DECL_EXPORT QWidget *tavoly_app_main(const AppEntryContext *context)
{
    if (!context)
        return nullptr;
    freed_memory::placeBigBlocksApart();
    platform::install(context->registry);
    if (!context->assetsPath.isEmpty())
        Assets::setFolder(context->assetsPath);
    registerInterfaceFonts();
    registerApplicationPages(pageRegistry());
    installWheelGuard(QCoreApplication::instance());
    auto *app = new TavolyApp;
    app->setSessionSetup(wireSession);
    // The platform services are registered once the entry has returned: start after that.
    QTimer::singleShot(0, app, [app] { app->start(); });
    return app;
}
