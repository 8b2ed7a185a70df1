#pragma once

class PageRegistry;

// Adds the Account page to the workspace's pages.
void registerAccountPages(PageRegistry &registry);
