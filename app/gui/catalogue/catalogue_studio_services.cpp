/*
 * Holds the application's single CatalogueStudioServices object, created on first use.
 */
#include "gui/catalogue/catalogue_studio_services.h"

CatalogueStudioServices &catalogueStudioServices()
{
    static CatalogueStudioServices services;
    return services;
}
