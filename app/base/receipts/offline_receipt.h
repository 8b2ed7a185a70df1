#pragma once

#include <QString>

#include "base/util/json.h"

// The receipt data map of a sale saved offline, built on the device from the queued sale
// payload: amounts and taxes come from the cached products (a product no longer cached sells
// as "Product" without tax), the map is marked offline, names no customer and carries the
// sale's receipt reference. Pure: no I/O.
//
// Throws DecimalError naming the value when a quantity, unit price, tax rate, payment amount
// or cash tendered is not a decimal, and ReceiptReferenceError when the sale id cannot make a
// receipt reference; the sale itself stays queued either way.
Json offlineReceiptData(const QString &branchName, const Json &profile, const QString &cashierName,
                        const Json &products, const Json &sale);
