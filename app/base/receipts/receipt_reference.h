#pragma once

#include <QString>

#include "base/util/app_error.h"

// Raised when a sale id is not the hexadecimal text a receipt reference is made from.
class ReceiptReferenceError : public AppError {
public:
    using AppError::AppError;
};

// The short text that names a sale on its receipt: "TV-" and the unpadded Base32 (RFC 4648)
// of the sale id's bytes. The till stores it in the sale payload and the offline receipt
// prints the same text, so the cashier and the platform can match a paper receipt to a sale.
// Hyphens are ignored and hex digits may be in either case; throws ReceiptReferenceError on
// an odd number of digits or a pair that is not hexadecimal.
QString receiptReference(const QString &saleId);
