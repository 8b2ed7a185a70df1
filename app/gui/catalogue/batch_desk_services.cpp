/*
 * Sets two callbacks through which the records page and the catalogue studio open the variation
 * form and the batch stock dialog. Calling it again just sets the same two.
 */
#include "gui/catalogue/batch_desk_services.h"

#include "gui/catalogue/batch_stock_dialog.h"
#include "gui/catalogue/catalogue_studio_services.h"
#include "gui/catalogue/variant_form.h"
#include "gui/records/records_page_services.h"

void connectVariationAndBatchServices()
{
    recordsPageServices().showVariantForm = [](QWidget *context, std::shared_ptr<Api> api) {
        return showVariantForm(context, std::move(api));
    };
    catalogueStudioServices().showBatchStock = [](QWidget *context, std::shared_ptr<Api> api, Json item,
                                                  DescribeFunction describe) {
        return showBatchStock(context, std::move(api), std::move(item), std::move(describe));
    };
}
