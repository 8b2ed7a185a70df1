/*
 * Decides whether a posted sale may be recorded, works out its net, tax and total, and writes its
 * effect on stock and customer balances. The refusal gathers messages by field in one Json object:
 * references, lines and payments are checked first, and the settlement check runs only when those
 * three found nothing, since totalsOf reads quantities, prices and amounts without testing them.
 * The unpaid amount and the customer's balance rest on the same totals, so they too expect a sale
 * that has passed. No state is kept between calls; records are looked up in the RecordStore under
 * the given business.
 */
#include "checkout_sale.h"

#include <QStringList>

#include <optional>

#include "common/error_texts.h"
#include "sale_amount.h"

namespace {

// Matched exactly, case included, by checkPayments. The name "cash" is also written out in
// totalsOf, so the two must change together.
const QStringList paymentMethods = {QStringLiteral("rewards"), QStringLiteral("deposit"),
                                    QStringLiteral("cash"),    QStringLiteral("mpesa"),
                                    QStringLiteral("card"),    QStringLiteral("bank"),
                                    QStringLiteral("wallet")};

std::string s(const QString &text)
{
    return text.toStdString();
}

void addError(Json &errors, const char *field, const QString &text)
{
    // A field holds a list, so several faulty lines can each leave a message under "lines" without
    // overwriting one another.
    if (!errors.contains(field))
        errors[field] = Json::array();
    errors[field].push_back(s(text));
}

QString notFound(const QString &id)
{
    return QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id);
}

// The text of a reference field: ids travel as text, but a number is accepted as its text.
std::optional<QString> referenceAt(const Json &object, const char *key)
{
    // A null counts as missing, so an optional reference may be sent either way. An empty string
    // is present and goes on to the lookup.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return json_value::text(*found);
}

struct Totals {
    SaleAmount net;
    SaleAmount tax;
    SaleAmount total;
    SaleAmount paid;
    SaleAmount cashPaid;
};

// Totals of a sale whose lines and payments have been checked.
Totals totalsOf(const Json &sale, const RecordStore &records, const QString &business)
{
    Totals totals;
    for (const Json &line : sale.value("lines", Json::array())) {
        const std::optional<Json> product =
            records.find(business, QStringLiteral("products"), referenceAt(line, "product").value_or(QString()));
        // The dereferences rely on checkLines having refused a missing or unreadable quantity or
        // price. A product that is not found is priced as an empty object, which means no tax.
        const checkout_sale::LineAmounts amounts =
            checkout_sale::lineAmounts(*SaleAmount::from(line.value("quantity", Json())),
                                       *SaleAmount::from(line.value("unit_price", Json())),
                                       product.value_or(Json::object()));
        totals.net += amounts.net;
        totals.tax += amounts.tax;
        totals.total += amounts.total;
    }
    for (const Json &payment : sale.value("payments", Json::array())) {
        const SaleAmount amount = *SaleAmount::from(payment.value("amount", Json()));
        totals.paid += amount;
        // Cash stays part of paid and is also summed apart, so that checkSettlement can compare it
        // with the cash handed over.
        if (json_value::stringAt(payment, "method") == QLatin1String("cash"))
            totals.cashPaid += amount;
    }
    return totals;
}

QString money(const SaleAmount &amount)
{
    return QStringLiteral("KES ") + amount.fixed2();
}

void checkLines(const Json &sale, const RecordStore &records, const QString &business, Json &errors)
{
    const auto lines = sale.find("lines");
    if (lines == sale.end() || !lines->is_array() || lines->empty()) {
        addError(errors, "lines", QStringLiteral("A sale needs at least one line."));
        return;
    }
    int number = 0;
    for (const Json &line : *lines) {
        // Counted before any skip, so the number in a message is the line's place in the sale,
        // from 1, even after a line that could not be read.
        ++number;
        if (!line.is_object()) {
            addError(errors, "lines", QStringLiteral("Line %1 could not be read.").arg(number));
            continue;
        }
        const QString productId = referenceAt(line, "product").value_or(QString());
        const std::optional<Json> product = productId.isEmpty()
            ? std::nullopt
            : records.find(business, QStringLiteral("products"), productId);
        // The remaining checks are skipped without a product, because the selling unit is looked
        // for in the product's own list.
        if (!product) {
            addError(errors, "lines", QStringLiteral("Line %1: product \"%2\" does not exist.").arg(number).arg(productId));
            continue;
        }
        const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
        if (!quantity || quantity->sign() <= 0)
            addError(errors, "lines", QStringLiteral("Line %1: enter a quantity above zero.").arg(number));
        // Zero divides the two rules: a quantity of 0 is refused, while a unit price of 0 passes.
        const std::optional<SaleAmount> price = SaleAmount::from(line.value("unit_price", Json()));
        if (!price || price->sign() < 0)
            addError(errors, "lines", QStringLiteral("Line %1: enter a unit price of zero or more.").arg(number));
        // The selling unit is optional, but once named it must match an id in the product's
        // sale_units, so a product without that list refuses any named unit. Both sides are
        // compared as text, which lets an offered id of 3 match "3".
        if (const std::optional<QString> unit = referenceAt(line, "sale_unit")) {
            bool known = false;
            for (const Json &offered : product->value("sale_units", Json::array()))
                known = known || json_value::text(offered.value("id", Json())) == *unit;
            if (!known)
                addError(errors, "lines", QStringLiteral("Line %1: selling unit \"%2\" is not offered for this product.")
                                              .arg(number).arg(*unit));
        }
    }
}

void checkPayments(const Json &sale, Json &errors)
{
    const auto payments = sale.find("payments");
    // A sale without payments is accepted here. A total above zero is then wholly unpaid, and
    // checkSettlement asks for a customer.
    if (payments == sale.end() || payments->is_null())
        return;
    if (!payments->is_array()) {
        addError(errors, "payments", QStringLiteral("Expected a list of payments."));
        return;
    }
    int number = 0;
    for (const Json &payment : *payments) {
        ++number;
        if (!payment.is_object() || !paymentMethods.contains(json_value::stringAt(payment, "method"))) {
            addError(errors, "payments", QStringLiteral("Payment %1: choose a valid payment method.").arg(number));
            continue;
        }
        const std::optional<SaleAmount> amount = SaleAmount::from(payment.value("amount", Json()));
        if (!amount || amount->sign() <= 0)
            addError(errors, "payments", QStringLiteral("Payment %1: enter an amount above zero.").arg(number));
    }
}

void checkReferences(const Json &sale, const RecordStore &records, const QString &business, Json &errors)
{
    const std::optional<QString> branch = referenceAt(sale, "branch");
    if (!branch)
        addError(errors, "branch", QString::fromLatin1(error_texts::required));
    else if (!records.find(business, QStringLiteral("branches"), *branch))
        addError(errors, "branch", notFound(*branch));
    if (const std::optional<QString> shift = referenceAt(sale, "shift")) {
        const std::optional<Json> record = records.find(business, QStringLiteral("shifts"), *shift);
        // A shift counts as open while its closed_at is null or absent; any other value there
        // refuses the sale.
        if (!record || !record->value("closed_at", Json()).is_null())
            addError(errors, "shift", QStringLiteral("This shift is closed or does not exist."));
    }
    if (const std::optional<QString> customer = referenceAt(sale, "customer")) {
        if (!records.find(business, QStringLiteral("customers"), *customer))
            addError(errors, "customer", notFound(*customer));
    }
}

// What the payments leave owed must be carried by a customer within the customer's limit.
void checkSettlement(const Json &sale, const RecordStore &records, const QString &business, Json &errors)
{
    const Totals totals = totalsOf(sale, records, business);
    const std::optional<QString> customerId = referenceAt(sale, "customer");
    // Overpayment is refused even in cash, because change is not part of a payment. For a sale of
    // 80.00 settled with a 100.00 note, the payment is 80.00 and cash_tendered is 100.00.
    if (totals.paid > totals.total) {
        addError(errors, "payments", QStringLiteral("Payments of %1 are more than the sale total of %2.")
                                         .arg(money(totals.paid), money(totals.total)));
    } else if (totals.paid < totals.total) {
        if (!customerId) {
            addError(errors, "payments", QStringLiteral("Payments of %1 do not cover the sale total of %2. "
                                                        "Choose a customer to sell on credit.")
                                             .arg(money(totals.paid), money(totals.total)));
        } else {
            const Json customer = records.find(business, QStringLiteral("customers"), *customerId).value_or(Json::object());
            // A balance or limit that is missing or unreadable counts as zero, so a customer with
            // neither gets no credit.
            const SaleAmount balance = SaleAmount::from(customer.value("balance", Json("0"))).value_or(SaleAmount());
            const SaleAmount limit = SaleAmount::from(customer.value("credit_limit", Json("0"))).value_or(SaleAmount());
            // Reaching the limit exactly is allowed. With a balance of 300.00, a limit of 1000.00
            // and a total of 1500.00, paying 800.00 leaves 700.00 owed and passes at 1000.00;
            // paying 799.99 gives 1000.01 and is refused.
            if (balance + (totals.total - totals.paid) > limit)
                addError(errors, "customer", QStringLiteral("This sale would take %1 past the credit limit of %2.")
                                                 .arg(json_value::stringAt(customer, "name"), money(limit)));
        }
    }
    // Tendered cash is optional and is held against the cash payments alone, not the sale total.
    const auto tendered = sale.find("cash_tendered");
    if (tendered != sale.end() && !tendered->is_null()) {
        const std::optional<SaleAmount> cash = SaleAmount::from(*tendered);
        if (!cash)
            addError(errors, "cash_tendered", QString::fromLatin1(error_texts::validNumber));
        else if (*cash < totals.cashPaid)
            addError(errors, "cash_tendered", QStringLiteral("Cash tendered is below the cash paid."));
    }
}

}  // namespace

namespace checkout_sale {

LineAmounts lineAmounts(const SaleAmount &quantity, const SaleAmount &price, const Json &product)
{
    // Rounded to the cent before any tax is worked out, so both cases below start from the same
    // whole-cent amount.
    const SaleAmount gross = (quantity * price).cents();
    const SaleAmount rate = SaleAmount::from(product.value("tax_rate", Json("0"))).value_or(SaleAmount());
    // The rate is a percentage: 16 becomes a share of 0.16. The factor is given as text, so no
    // floating-point 0.01 enters the sum.
    const SaleAmount share = rate * *SaleAmount::from(Json("0.01"));
    if (product.value("tax_inclusive", Json()) == Json(true)) {
        // For a price that includes tax, 116.00 at 16 percent gives 116.00 / 1.16 = 100.00 net.
        // The tax is the remainder, 16.00, rather than a second rounding, so net and tax add up to
        // the gross exactly.
        const SaleAmount net = gross.dividedToCents(SaleAmount(1) + share);
        return {net, gross - net, gross};
    }
    // For a price without tax, 3 x 33.50 is 100.50, the tax at 16 percent is 16.08 and the total
    // 116.58.
    const SaleAmount tax = (gross * share).cents();
    return {gross, tax, gross + tax};
}

Json refusal(const Json &sale, const RecordStore &records, const QString &business)
{
    Json errors = Json::object();
    if (!sale.is_object()) {
        addError(errors, "non_field_errors", QStringLiteral("Invalid data. Expected a dictionary."));
        return errors;
    }
    // These three run whatever the earlier ones found, so the till gets the messages on
    // references, lines and payments in one answer.
    checkReferences(sale, records, business, errors);
    checkLines(sale, records, business, errors);
    checkPayments(sale, errors);
    if (errors.empty())
        checkSettlement(sale, records, business, errors);
    return errors;
}

Json unknownProducts(const Json &sale, const RecordStore &records, const QString &business)
{
    Json errors = Json::object();
    int number = 0;
    for (const Json &line : sale.value("lines", Json::array())) {
        ++number;
        const QString productId = referenceAt(line, "product").value_or(QString());
        // An entry that is not an object is passed over without a message, though it still counts
        // in the numbering.
        if (line.is_object() && !records.find(business, QStringLiteral("products"), productId))
            addError(errors, "lines", QStringLiteral("Line %1: product \"%2\" does not exist.").arg(number).arg(productId));
    }
    return errors;
}

SaleAmount unpaidOf(const Json &sale, const RecordStore &records, const QString &business)
{
    const Totals totals = totalsOf(sale, records, business);
    // The comparison keeps the result from going below zero when payments exceed the total.
    return totals.paid >= totals.total ? SaleAmount() : totals.total - totals.paid;
}

// Works in two parts, the stock of each line and then the customer's balance. Nothing here marks
// the sale as applied, so a second call for it would take the goods off and add the debt again.
void applyToStock(const Json &sale, RecordStore &records, const QString &business)
{
    const std::optional<QString> branch = referenceAt(sale, "branch");
    for (const Json &line : sale.value("lines", Json::array())) {
        const std::optional<QString> product = referenceAt(line, "product");
        const std::optional<SaleAmount> sold = SaleAmount::from(line.value("quantity", Json()));
        if (!branch || !product || !sold)
            continue;
        // The row is fetched anew for each line, so two lines naming the same product are taken
        // off one after the other.
        const QList<Json> rows = records.list(business, QStringLiteral("stock"),
                                              {{QStringLiteral("branch"), *branch}, {QStringLiteral("product"), *product}},
                                              0, 1);
        if (rows.isEmpty())
            continue;  // services and goods without stock in this branch
        Json stock = rows.first();
        const std::optional<SaleAmount> held = SaleAmount::from(stock.value("quantity", Json()));
        if (!held)
            continue;
        // The result may go below zero: 3 held less 5 sold is stored as -2.
        stock["quantity"] = s((*held - *sold).text());
        stock["revision"] = stock.value("revision", 0LL) + 1;
        records.replace(business, QStringLiteral("stock"), json_value::text(stock.at("id")), stock);
    }

    const std::optional<QString> customerId = referenceAt(sale, "customer");
    if (!customerId)
        return;
    std::optional<Json> customer = records.find(business, QStringLiteral("customers"), *customerId);
    if (!customer)
        return;
    const Totals totals = totalsOf(sale, records, business);
    // A fully paid sale leaves the customer's record untouched, its revision included.
    if (totals.paid >= totals.total)
        return;
    // Only the unpaid part is added: a balance of 300.00 and a sale of 1500.00 paid with 800.00
    // give 1000.00.
    const SaleAmount balance = SaleAmount::from(customer->value("balance", Json("0"))).value_or(SaleAmount());
    (*customer)["balance"] = s((balance + (totals.total - totals.paid)).fixed2());
    (*customer)["revision"] = customer->value("revision", 0LL) + 1;
    records.replace(business, QStringLiteral("customers"), *customerId, *customer);
}

}  // namespace checkout_sale
