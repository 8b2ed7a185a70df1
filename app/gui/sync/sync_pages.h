#pragma once

class PageRegistry;

// Adds the Sync page to the workspace's pages.
void registerSyncPages(PageRegistry &registry);
