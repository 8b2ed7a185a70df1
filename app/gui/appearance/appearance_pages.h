#pragma once

class PageRegistry;

// Adds the Workspace appearance page to the workspace's pages.
void registerAppearancePages(PageRegistry &registry);
