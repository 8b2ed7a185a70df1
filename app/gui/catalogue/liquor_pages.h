#pragma once

class PageRegistry;

// The wines and spirits desk: the page "Wines & spirits", and the administrator's "Dashboard"
// of a business that sells drinks.
void registerLiquorPages(PageRegistry &registry);
