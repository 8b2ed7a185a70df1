#include "service_endpoints.h"

#include "distribution_endpoints.h"
#include "platform/sale_links.h"
#include "quotation_endpoints.h"
#include "serial_desk_endpoints.h"
#include "service_desk_endpoints.h"
#include "warranty_endpoints.h"

using namespace service_rules;

ServiceEndpoints::ServiceEndpoints(SqliteDatabase &db, RecordStore &records,
    CollectionService &collections, const WorkspaceStore &workspace, StandinServer &server,
    CollectionService::ScopeResolver resolver)
    : m_context(db, records, collections, workspace, server, std::move(resolver))
    , m_serviceDesk(std::make_unique<ServiceDeskEndpoints>(m_context))
    , m_serials(std::make_unique<SerialDeskEndpoints>(m_context))
    , m_warranties(std::make_unique<WarrantyEndpoints>(m_context))
    , m_quotations(std::make_unique<QuotationEndpoints>(m_context))
    , m_distribution(std::make_unique<DistributionEndpoints>(m_context))
{
}

ServiceEndpoints::~ServiceEndpoints() = default;

void ServiceEndpoints::install()
{
    HttpRouter &router = m_context.server().router();
    m_serviceDesk->install(router);
    m_serials->install(router);
    m_warranties->install(router);
    m_quotations->install(router);
    m_distribution->install(router);
    installSaleLinks();
}

void ServiceEndpoints::installSaleLinks()
{
    const ServiceContext &context = m_context;
    SaleLinks::instance().add({ "work_order",
        [](const Json &sale, const RecordStore &records, const QString &business, Json &errors) {
            // Records this platform does not keep (a link made elsewhere) are not checked.
            const std::optional<Json> job
                = records.find(business, QStringLiteral("jobs"), reference(sale, "work_order"));
            if (!job)
                return;
            if (!job->value("can_bill", false) || !job->value("sale", Json()).is_null())
                addError(errors, "work_order",
                    QStringLiteral(
                        "This job card is not ready for billing or was already billed."));
            else if (reference(*job, "branch") != reference(sale, "branch"))
                addError(errors, "work_order",
                    QStringLiteral("This job card belongs to another branch."));
        },
        [](const Json &sale, RecordStore &records, const QString &business) {
            std::optional<Json> job
                = records.find(business, QStringLiteral("jobs"), reference(sale, "work_order"));
            if (!job)
                return;
            ServiceDeskEndpoints::markBilled(*job, reference(sale, "id"));
            (*job)["revision"] = job->value("revision", 0LL) + 1;
            records.replace(business, QStringLiteral("jobs"), reference(*job, "id"), *job);
        } });
    const QString quotations = QString::fromLatin1(QuotationEndpoints::Kind);
    SaleLinks::instance().add({ "quotation",
        [&context, quotations](
            const Json &sale, const RecordStore &records, const QString &business, Json &errors) {
            const std::optional<Json> stored
                = records.find(business, quotations, reference(sale, "quotation"));
            if (!stored)
                return;
            const Json quotation = QuotationEndpoints::shown(*stored, context.today());
            if (json_value::stringAt(quotation, "status") == QLatin1String("converted"))
                addError(
                    errors, "quotation", QStringLiteral("This quotation was already converted."));
            else if (json_value::stringAt(quotation, "status") != QLatin1String("accepted")
                || quotation.value("expired", false))
                addError(errors, "quotation",
                    QStringLiteral(
                        "Only an accepted quotation that has not expired can be converted."));
            else if (reference(quotation, "branch") != reference(sale, "branch"))
                addError(errors, "quotation",
                    QStringLiteral("This quotation belongs to another branch."));
        },
        [quotations](const Json &sale, RecordStore &records, const QString &business) {
            std::optional<Json> quotation
                = records.find(business, quotations, reference(sale, "quotation"));
            if (!quotation)
                return;
            (*quotation)["status"] = "converted";
            (*quotation)["sale"] = sale.at("id");
            (*quotation)["revision"] = quotation->value("revision", 0LL) + 1;
            records.replace(business, quotations, reference(*quotation, "id"), *quotation);
        } });
}
