#pragma once

// Connects the variations dialog to the records browser ("Add sizes and colours" on products)
// and the batch stock dialog to the catalogue studio ("Batches and stock losses"). Called once
// when the application starts.
void connectVariationAndBatchServices();
