/*
 * Puts the desks of the service area on one shared context, installs their routes on the server's
 * router and ties new sales to job cards and quotations. Each of the two sale steps looks up the
 * record the sale names, throws a refusal when its state or branch does not fit, and otherwise
 * saves it as taken by that sale. A later sale naming the same record is then refused on that
 * saved state.
 */
#include "service_endpoints.h"

#include "distribution_endpoints.h"
#include "quotation_endpoints.h"
#include "serial_desk_endpoints.h"
#include "service_desk_endpoints.h"
#include "warranty_endpoints.h"

using namespace service_rules;

// ServiceDeskEndpoints keeps a reference to m_context, so m_context is declared before the desks:
// it is built first and destroyed last.
ServiceEndpoints::ServiceEndpoints(const DeskContext &desks)
    : m_context(desks), m_serviceDesk(std::make_unique<ServiceDeskEndpoints>(m_context)),
      m_serials(std::make_unique<SerialDeskEndpoints>(m_context)),
      m_warranties(std::make_unique<WarrantyEndpoints>(m_context)),
      m_quotations(std::make_unique<QuotationEndpoints>(m_context)),
      m_distribution(std::make_unique<DistributionEndpoints>(m_context))
{ }

// Defined here because the header only forward-declares the desks, and unique_ptr needs their
// complete types to delete them.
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

// Run inside the sale's own transaction, for sales posted by a till and sales the engine
// replays alike. A link to a record this platform does not keep is not checked.
void ServiceEndpoints::installSaleLinks()
{
    // The steps refer to m_context itself, so this object has to live as long as the collections
    // may run them.
    const ServiceContext &context = m_context;
    context.collections().addCreateStep(QStringLiteral("sales"), [&context](Json &sale,
                                                                            const RequestScope &scope) {
        const QString jobId = reference(sale, "work_order");
        std::optional<Json> job = context.find(scope.business, QStringLiteral("jobs"), jobId);
        if (!job)
            return;
        // A missing "can_bill" counts as not billable, a missing "sale" as not yet billed.
        if (!job->value("can_bill", false) || !job->value("sale", Json()).is_null())
            throw refusal("work_order",
                          QStringLiteral("This job card is not ready for billing or was already billed."));
        if (reference(*job, "branch") != reference(sale, "branch"))
            throw refusal("work_order", QStringLiteral("This job card belongs to another branch."));
        ServiceDeskEndpoints::markBilled(*job, reference(sale, "id"));
        context.save(scope.business, QStringLiteral("jobs"), std::move(*job));
    });
    const QString quotations = QString::fromLatin1(QuotationEndpoints::Kind);
    context.collections().addCreateStep(QStringLiteral("sales"), [&context, quotations](
                                                                     Json &sale, const RequestScope &scope) {
        std::optional<Json> stored = context.find(scope.business, quotations, reference(sale, "quotation"));
        if (!stored)
            return;
        // The checks read the form computed for today, while the change goes into the stored
        // record, so nothing computed is saved.
        const Json quotation = QuotationEndpoints::shown(*stored, context.today());
        if (json_value::stringAt(quotation, "status") == QLatin1String("converted"))
            throw refusal("quotation", QStringLiteral("This quotation was already converted."));
        if (json_value::stringAt(quotation, "status") != QLatin1String("accepted")
            || quotation.value("expired", false))
            throw refusal(
                "quotation",
                QStringLiteral("Only an accepted quotation that has not expired can be converted."));
        if (reference(quotation, "branch") != reference(sale, "branch"))
            throw refusal("quotation", QStringLiteral("This quotation belongs to another branch."));
        (*stored)["status"] = "converted";
        (*stored)["sale"] = sale.at("id");
        context.save(scope.business, quotations, std::move(*stored));
    });
}
