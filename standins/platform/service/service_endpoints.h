#pragma once

#include <memory>

#include "service_context.h"

class DistributionEndpoints;
class QuotationEndpoints;
class SerialDeskEndpoints;
class ServiceDeskEndpoints;
class WarrantyEndpoints;

// Every endpoint of the service, after-sales and sales-order desks (bookings and job cards,
// serial units, warranties, quotations, delivery dispatch), and the steps by which a till sale
// bills a job card ("work_order") or converts a quotation ("quotation") exactly once.
class ServiceEndpoints {
public:
    explicit ServiceEndpoints(const DeskContext &desks);
    ~ServiceEndpoints();

    void install();

private:
    void installSaleLinks();

    ServiceContext m_context;
    std::unique_ptr<ServiceDeskEndpoints> m_serviceDesk;
    std::unique_ptr<SerialDeskEndpoints> m_serials;
    std::unique_ptr<WarrantyEndpoints> m_warranties;
    std::unique_ptr<QuotationEndpoints> m_quotations;
    std::unique_ptr<DistributionEndpoints> m_distribution;
};
