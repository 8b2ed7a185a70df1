#pragma once

class PageRegistry;

// "Rentals & hire" and "Returnable containers" in the workspace.
void registerRentalPages(PageRegistry &registry);
