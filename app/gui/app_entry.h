#pragma once

class PageRegistry;

// Registers every subsystem's pages: the composition root's list of desks. tavoly_app_main calls
// it for the application's registry before the shell shows a page; tests call it to see the
// workspace the application shows.
void registerApplicationPages(PageRegistry &registry);
