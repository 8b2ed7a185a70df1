#pragma once

class PageRegistry;

// The management pages: the business dashboard ("Dashboard"), the profit report ("Reports"),
// staff commissions and the ERP workspace.
void registerManagementPages(PageRegistry &registry);
