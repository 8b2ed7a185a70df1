#pragma once

class PageRegistry;

// The back office's pages: the records browser for every record kind of the navigation
// ("products", "stock", "sales", ...) and "Staff activity".
void registerRecordsPages(PageRegistry &registry);
