#pragma once

class PageRegistry;

// Registers "Catalogue studio".
void registerCataloguePages(PageRegistry &registry);
