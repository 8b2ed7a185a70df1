#pragma once

#include "platform/rentals/desk_context.h"
#include "platform/till/customer_credit_endpoints.h"
#include "platform/till/daraja_endpoints.h"
#include "platform/till/liquor_pack_endpoints.h"

// The till's extras beyond the sale itself: M-Pesa prompts and their configuration, customer
// credit statements and repayments, and pack barcodes (README.md in this folder).
class TillEndpoints {
public:
    TillEndpoints(const DeskContext &desks, CheckoutEndpoints &checkout, const ReceiptEndpoints &receipts)
        : m_daraja(desks, checkout, receipts), m_credit(desks), m_packs(desks)
    {
    }

    void install()
    {
        m_daraja.install();
        m_credit.install();
        m_packs.install();
    }

private:
    DarajaEndpoints m_daraja;
    CustomerCreditEndpoints m_credit;
    LiquorPackEndpoints m_packs;
};
