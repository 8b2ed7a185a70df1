#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/checkout/checkout_till.h"

// A code no product carries, resolved on the platform as a pack barcode (a crate or case of one
// product): the pack adds its factor of single units. One lookup runs at a time; a code that
// needs another while one runs is ignored.
class TillPackScan {
public:
    static constexpr const char *kResolvePath = "/api/industry/liquor/resolve/";

    bool inFlight() const { return m_inFlight; }

    // The status line for the scan, or nothing when the lookup was not started or its reply
    // came for a till that is gone, locked, or serves another sign-in or business by now.
    // Keep the TillPackScan alive until the task ends (hold it by shared_ptr).
    QCoro::Task<std::optional<ScanOutcome>> resolve(std::shared_ptr<CheckoutTill> till, QString code);

private:
    bool m_inFlight = false;
};
