/*
 * Keeps one RecordsPageServices for the whole process, built on first call.
 */
#include "gui/records/records_page_services.h"

RecordsPageServices &recordsPageServices()
{
    static RecordsPageServices services;
    return services;
}
