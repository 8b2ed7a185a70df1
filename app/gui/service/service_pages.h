#pragma once

class PageRegistry;

// The pages of the service, after-sales and sales-order desks: "Service desk", "Stock serials",
// "Warranties", "Quotations" and "Delivery dispatch".
void registerServicePages(PageRegistry &registry);
