#pragma once

class PageRegistry;

// The stock import page (opened from the records browser), "Restocking" and "Approved prices".
void registerImportPricingPages(PageRegistry &registry);
