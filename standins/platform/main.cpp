// The stand-in cloud platform. Prints "listening http://ADDRESS:PORT" once it accepts
// connections, so that whoever started it can read the address from its first line.

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "common/collection_service.h"
#include "common/idempotency_store.h"
#include "common/record_store.h"
#include "common/server_clock.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"

#include "account_store.h"
#include "branding_endpoints.h"
#include "catalogue/catalogue_endpoints.h"
#include "catalogue/batch_endpoints.h"
#include "catalogue/variant_endpoints.h"
#include "checkout_endpoints.h"
#include "hospitality/hospitality_endpoints.h"
#include "native_endpoints.h"
#include "password_change_endpoint.h"
#include "platform_api.h"
#include "platform_collections.h"
#include "platform_options.h"
#include "receipt_endpoints.h"
#include "rentals/rental_endpoints.h"
#include "rentals/returnable_endpoints.h"
#include "sample_seed.h"
#include "serial_unit_list.h"
#include "service/service_endpoints.h"
#include "token_store.h"
#include "workspace_endpoints.h"
#include "memberships/membership_desks.h"
#include "management/management_endpoints.h"
#include "records/records_endpoints.h"
#include "documents/document_endpoints.h"
#include "till/till_endpoints.h"
#include "document_import/document_import_endpoints.h"
#include "pricing/pricing_endpoints.h"
#include "liquor/liquor_endpoints.h"

namespace {

// Ends the event loop when standard input closes, so the process stops together with whoever holds
// the other end of the pipe. The notifier is a child of owner and is deleted with it.
void quitAtEndOfInput(QObject *owner)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [notifier] {
        char buffer[256];
        // Input is read only to be discarded; left unread, it would keep the notifier firing. Both
        // end of input (0) and a read error (-1) lead to quitting.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            // A closed input stays readable, so without this the slot could run again before the
            // loop ends.
            notifier->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

// Builds the stores, then the endpoints on top of them, then listens and runs the event loop.
// Everything is a local held by reference in later objects and route handlers, so declaration
// order matters: what others use must come first, to be destroyed last. Returns 2 when setup
// fails, otherwise the loop's exit code.
int run(const PlatformOptions &options)
{
    // mkpath also succeeds when the directory already exists, so a restart on the same data
    // passes.
    if (!QDir().mkpath(options.dataDir)) {
        std::fprintf(stderr, "tavoly_platform: cannot create %s\n", qPrintable(options.dataDir));
        return 2;
    }
    SqliteDatabase db(QDir(options.dataDir).filePath(QStringLiteral("platform.sqlite3")));
    ServerClock clock;
    AccountStore accounts(db);
    TokenStore tokens(db, clock, options.accessTtl, options.refreshTtl);
    RecordStore records(db);
    IdempotencyStore outcomes(db);

    // Seeding finishes before the server listens, so no request can see a half-filled sample. Both
    // seeds may run in one start.
    SampleSeed seed(db, accounts, records);
    if (options.seedSample)
        seed.seedSample(options.samplePasswords);
    if (!options.seedSize.isEmpty())
        seed.seedLarge(options.seedSize, options.samplePasswords);

    StandinServer server(clock);
    if (options.control)
        server.enableControl();
    CollectionService collections(db, records, outcomes, clock);
    collections.settings().pageSize = options.pageSize;
    collections.settings().absoluteNext = options.absoluteNext;
    PlatformCollections::addTo(collections);
    // Later objects get the request's business through lambdas that call api.businessScope. They
    // capture api by reference, so it has to stay alive as long as the routes do.
    PlatformApi api(server, accounts, tokens, collections);
    // Before the record routes, which would take "receipt-profile" for a sale id.
    ReceiptEndpoints receipts(server, accounts, records,
                              [&api](const HttpRequest &request) { return api.businessScope(request); });
    receipts.install();
    // Takes the receipts object built above, and the till further down shares both, so neither can
    // move below its users.
    CheckoutEndpoints checkout(db, records, collections, receipts, clock,
                               [&api](const HttpRequest &request) { return api.businessScope(request); });
    checkout.install(server.router());
    RecordsEndpoints backOffice({db, records, accounts, collections, clock,
                                 [&api](const HttpRequest &request) { return api.businessScope(request); }});
    backOffice.install(server.router());
    api.install();
    // The handler asks for the base URL on each request instead of storing it now, because the
    // server is not listening yet at this point.
    server.router().add({"GET"}, QString::fromLatin1(SerialUnitList::Path), [&](const HttpRequest &request) {
        return SerialUnitList::list(records, collections.settings(), server.baseUrl(), api.businessScope(request),
                                    request);
    });
    MembershipDesks membershipDesks(db, records, collections, server,
                                    [&api](const HttpRequest &request) { return api.businessScope(request); });
    membershipDesks.install(server.router());
    NativeEndpoints native(server, db, accounts, tokens, records, collections,
                           NativeEndpoints::Settings::fromEnvironment());
    native.install();
    WorkspaceStore workspace(db, records);
    WorkspaceEndpoints workspaceEndpoints(server, accounts, tokens, workspace, collections);
    workspaceEndpoints.install();
    // One bundle of shared services for the desks below. It needs the workspace store, so it
    // cannot be built earlier; a new desk can take it instead of a long argument list.
    const DeskContext desks{server, db, records, collections, workspace,
                            [&api](const HttpRequest &request) { return api.businessScope(request); }};
    RentalEndpoints rentals(desks);
    rentals.install();
    ReturnableEndpoints returnables(desks);
    returnables.install();
    ServiceEndpoints service(desks);
    service.install();
    HospitalityEndpoints hospitality(desks);
    hospitality.install();
    CatalogueEndpoints catalogue(desks);
    catalogue.install();
    ManagementEndpoints management(desks, accounts);
    management.install();
    BatchEndpoints batches(desks);
    batches.install();
    VariantEndpoints variants(desks);
    variants.install();
    DocumentEndpoints documents(desks);
    documents.install();
    // The till works on the same checkout and receipts objects as the routes installed above, not
    // on copies of its own.
    TillEndpoints till(desks, checkout, receipts);
    till.install();
    DocumentImportEndpoints documentImport(desks);
    documentImport.install();
    PricingEndpoints pricing(desks);
    pricing.install();
    LiquorEndpoints liquor(desks, accounts);
    liquor.install();
    BrandingStore branding(db);
    BrandingEndpoints brandingEndpoints(server, accounts, tokens, branding);
    brandingEndpoints.install();
    PasswordChangeEndpoint passwordChange(server, db, accounts, tokens);
    passwordChange.install();

    // Listening comes after every install call, so the first connection already finds all routes.
    if (!server.listenOn(options.address, options.port)) {
        std::fprintf(stderr, "tavoly_platform: cannot listen on %s:%u\n",
                     qPrintable(options.address.toString()), unsigned(options.port));
        return 2;
    }
    // The base URL is read again only now, since the port is certain only once the server is
    // bound; a port of 0, for example, lets the system choose one.
    collections.setServerBase(server.baseUrl());
    if (options.exitWithStdin)
        quitAtEndOfInput(&server);
    std::printf("listening %s\n", qPrintable(server.baseUrl()));
    // Output to a pipe is buffered in blocks, so without the flush the starting program could wait
    // for this line forever.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char **argv)
{
    // Has to exist before arguments() is read and before run creates sockets, notifiers and the
    // event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavoly_platform"));

    PlatformOptions options;
    QString error;
    if (!PlatformOptions::parse(QCoreApplication::arguments(), options, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    // Exceptions thrown during setup, such as from opening the database, end as one line on stderr
    // and exit code 2, the same code as bad options.
    try {
        return run(options);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "tavoly_platform: %s\n", failure.what());
        return 2;
    }
}
