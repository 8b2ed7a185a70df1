/*
 * Looks a pack code up on the platform and adds its units to the till's cart as one line of the
 * product. The till can change while the reply is awaited, so its state is checked before the
 * request, after the reply and again at the end. Refusals are thrown and, like failed requests,
 * end in the one catch block, which turns them into an error outcome for the cashier.
 */
#include "base/checkout/till_pack_scan.h"

#include "base/checkout/product_lookup.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "base/util/form_query.h"

namespace {

QString packPath(const QString &code, const QString &branch)
{
    return QString::fromLatin1(TillPackScan::kResolvePath) + u'?'
           + form_query::join({{QStringLiteral("barcode"), code}, {QStringLiteral("branch"), branch}});
}

}  // namespace

QCoro::Task<std::optional<ScanOutcome>> TillPackScan::resolve(std::shared_ptr<CheckoutTill> till, QString code)
{
    // Nothing suspends between this check and setting the flag, so a second scan cannot slip in
    // between.
    if (m_inFlight || till->locked() || !till->isShown())
        co_return std::nullopt;
    m_inFlight = true;
    // Taken before the request, so the reply can be compared with the sign-in and business it was
    // asked for.
    const RequestScope scope = till->m_opened;
    std::optional<ScanOutcome> outcome;
    try {
        QCoro::Task<Json> asking =
            scope.api()->get(packPath(code, till->m_session->branch().value_or(QString())));
        const Json reply = co_await std::move(asking);
        // This exit skips the reset at the end, so it clears the flag itself; otherwise every
        // later pack scan would be ignored.
        if (!till->isShown() || till->locked() || !scope.stillSame()) {
            m_inFlight = false;
            co_return std::nullopt;
        }
        const QString productId = json::textAt(reply, "product");
        const std::optional<Json> product = productLookup::find(till->m_session->products(), productId);
        if (!product)
            throw AppError(QStringLiteral("Refresh Products before scanning this pack."));
        // The factor counts single units, which cannot simply be added to a line held in a
        // converted unit.
        const CartLine *existing = till->m_cart.find(productId);
        if (existing && existing->saleUnit)
            throw AppError(QStringLiteral("Finish the existing converted-unit line before scanning this pack."));
        const Decimal factor = Decimal::parse(json::textAt(reply, "factor"));
        // A pack of no units (or fewer) would leave an empty or negative line in the cart.
        if (factor <= Decimal(0))
            throw AppError(QStringLiteral("This pack's unit count (%1) is not valid. Check the pack in Products.")
                               .arg(factor.toString()));
        if (!till->m_cart.add(*product))
            throw AppError(QStringLiteral("This cart cannot take more products."));
        // Looked up again because existing is null when the product had no line before add().
        CartLine *line = till->m_cart.find(productId);
        // The 1 taken off is the unit add() has already put on the line: a pack of 24 on a line of
        // 2 goes to 3, then to 26.
        line->quantity = line->quantity + factor - Decimal(1);
        line->priceRule = Json();
        outcome = ScanOutcome{json::textAt(reply, "label") + QStringLiteral(" added: ") + factor.toString()
                                  + QStringLiteral(" bottles/units"),
                              false};
        till->changed();
        // The flag stays set while prices are applied, so further pack scans are ignored until
        // that ends too.
        if (till->m_session->modules().contains(QStringLiteral("pricing"))) {
            QCoro::Task<> pricing = till->applyApprovedPrices();
            co_await std::move(pricing);
        }
    } catch (...) {
        outcome = ScanOutcome{describe(std::current_exception()), true};
    }
    m_inFlight = false;
    // The till may have gone during pricing; an error is dropped then as well.
    if (!till->isShown())
        co_return std::nullopt;
    co_return outcome;
}
