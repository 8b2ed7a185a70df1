/*
 * Reads a desk's record into a fixed cart, a customer and, for a hire, the security to apply, and
 * answers what the till may do with that kind of record. read does all the checking and throws at
 * the first fault, so a caller gets either a complete hand-over or none. The later questions
 * depend on the kind alone, apart from the billing line, which is taken from the kept map.
 */
#include "base/checkout/checkout_hand_over.h"

#include "base/records/exact_decimal.h"

#include "base/util/app_error.h"

namespace {

const QString kRental = QStringLiteral("rental");
const QString kQuotation = QStringLiteral("quotation");
const QString kMembership = QStringLiteral("membership");
const QString kAccommodation = QStringLiteral("accommodation");

Decimal readLineNumber(const Json &line, const char *key, const QString &field, int number,
                       const QString &description)
{
    const QString where = description.isEmpty()
        ? QStringLiteral("line %1 of this bill").arg(number)
        : QStringLiteral("line %1 of this bill (%2)").arg(number).arg(description);
    const Json &value = json::at(line, key);
    // A null gets its own message; other values that are not numbers are left to fromJson, under
    // the same wording for the place.
    if (value.is_null())
        throw DecimalError(QStringLiteral("The %1 on %2 is missing, so the bill cannot be loaded.")
                               .arg(field, where));
    return Decimal::fromJson(value, QStringLiteral("The %1 on %2").arg(field, where));
}

CartLine readChargeLine(const Json &line, int number)
{
    if (!line.is_object())
        throw AppError(QStringLiteral("Line %1 of this bill could not be read.").arg(number));
    CartLine cartLine;
    // Read before the numbers, because their errors quote it.
    cartLine.name = json::textAt(line, "description");
    cartLine.quantity = readLineNumber(line, "quantity", QStringLiteral("quantity"), number,
                                       cartLine.name);
    cartLine.price = readLineNumber(line, "unit_price", QStringLiteral("unit price"), number,
                                    cartLine.name);
    cartLine.taxRate = readLineNumber(line, "tax_rate", QStringLiteral("tax rate"), number,
                                      cartLine.name);
    cartLine.taxInclusive = json::at(line, "tax_inclusive") == Json(true);
    return cartLine;
}

}  // namespace

CheckoutHandOver CheckoutHandOver::read(const Json &map)
{
    if (!map.is_object())
        throw AppError(QStringLiteral("The record sent to the till could not be read."));
    CheckoutHandOver handOver;
    handOver.m_map = map;
    handOver.m_kind = json::textAt(map, "_kind");
    handOver.m_id = json::textAt(map, "id");
    const Json &customer = json::at(map, "customer");
    // A null customer leaves the id unset and is not turned into text.
    if (!customer.is_null())
        handOver.m_customerId = json::text(customer);

    const Json &lines = json::at(map, "lines");
    // An empty array passes and gives an empty cart.
    if (!lines.is_array())
        throw AppError(QStringLiteral("This bill has no list of lines to load."));
    // Counts from 1, as a person would count the lines when reading the error.
    int number = 0;
    for (const Json &line : lines) {
        ++number;
        // put keeps the earlier place of a repeated product: lines A, B, A give two entries, A
        // first with the third line's values.
        handOver.m_cart.put(json::textAt(line, "product"), readChargeLine(line, number));
    }
    // From here on add and remove are refused, so the till bills the lines the desk sent.
    handOver.m_cart.setFixed(true);

    // For other kinds the map's deposit is not read, and the text stays empty.
    if (handOver.isRental()) {
        const Json &deposit = json::at(map, "deposit_to_apply");
        handOver.m_depositText = json::text(deposit);
        // The hire desk always sends the confirmed security; a map without one applies none.
        // It is read as the desk's money input reads it (an exponent included), so a security
        // confirmed as "1e3" applies 1000.00.
        if (!handOver.m_depositText.isEmpty()) {
            const std::optional<Decimal> amount = exact_decimal::read(handOver.m_depositText);
            // "-50" is refused like unreadable text; "0" passes and applies nothing.
            if (!amount || amount->isNegative())
                throw DecimalError(QStringLiteral("The security to apply to this hire is not a valid number: \"%1\".")
                                       .arg(handOver.m_depositText));
            handOver.m_deposit = *amount;
        }
    }
    return handOver;
}

QString CheckoutHandOver::billingLine() const
{
    return QStringLiteral("Billing ") + json::textAt(m_map, "reference") + QStringLiteral(" · ")
        + json::textAt(m_map, "customer_name");
}

QString CheckoutHandOver::linkKey() const
{
    return checkoutLinkKey(m_kind);
}

const QString CheckoutHandOver::SecurityAboveBill =
    QStringLiteral("The security applied is more than this bill's total. Go back to Rentals & hire and settle again.");

bool CheckoutHandOver::isRental() const
{
    return m_kind == kRental;
}

bool CheckoutHandOver::allowsServiceStaff() const
{
    return m_kind == kQuotation;
}

bool CheckoutHandOver::allowsPartCredit() const
{
    // Names the kinds that are excluded, so a job card, whose kind is empty, and any kind added
    // later are offered part credit unless listed here.
    return m_kind != kMembership && m_kind != kRental && m_kind != kAccommodation;
}

bool CheckoutHandOver::retainsSaleFromFirstAttempt() const
{
    // Works the other way round from allowsPartCredit: a kind not listed here, dining and job
    // cards included, answers false.
    return m_kind == kQuotation || m_kind == kMembership || m_kind == kRental
        || m_kind == kAccommodation;
}

// A new kind needs its own branch here, or its sales are linked as work orders.
QString checkoutLinkKey(const QString &kind)
{
    if (kind == QStringLiteral("dining"))
        return QStringLiteral("dining_order");
    if (kind == kRental)
        return QStringLiteral("rental_contract");
    if (kind == kMembership)
        return QStringLiteral("membership_enrollment");
    if (kind == kAccommodation)
        return QStringLiteral("accommodation_stay");
    // The key and the kind are the same word here, so one constant serves as both.
    if (kind == kQuotation)
        return kQuotation;
    // Job cards arrive with an empty kind and end here.
    return QStringLiteral("work_order");
}
