#pragma once

class PageRegistry;

// Adds the till (Checkout) to the workspace's pages.
void registerCheckoutPages(PageRegistry &registry);
