/*
 * Fills a sample shop with linked service records: staff, sales, bookings, job cards, quotations,
 * warranties, deliveries and serial exceptions. ServiceSeed::addTo() makes a Builder, which loads
 * the shop's branches, products and customers and, when ready() agrees, writes the new records
 * straight into the RecordStore. The steps of build() pass data on through members: staff, the
 * sales and the sold units found early are quoted by the records made later, so their order
 * matters. Dates are counted from the current day in Nairobi, which keeps the bookings and expiry
 * dates near the present whenever the seed runs.
 */
#include "service_seed.h"

#include <QDateTime>
#include <QTimeZone>
#include <QUuid>

#include "distribution_endpoints.h"
#include "platform/checkout_sale.h"
#include "platform/sale_amount.h"
#include "platform/sample_seed.h"
#include "platform/serial_unit_list.h"
#include "quotation_endpoints.h"
#include "serial_desk_endpoints.h"
#include "service_context.h"
#include "service_desk_endpoints.h"
#include "warranty_endpoints.h"

using service_rules::s;

namespace {

// Days and clock times in the seed are meant in this zone. It is three hours ahead of UTC all
// year, so 10:00 here is 07:00 UTC.
const QTimeZone Nairobi("Africa/Nairobi");

// The receipt reference a till gives a sale: "TV-" and the unpadded Base32 of the id's bytes.
QString receiptOf(const QString &saleId)
{
    // The standard Base32 alphabet: a five-bit value from 0 to 31 is an index into it, A to Z for
    // 0 to 25 and the digits 2 to 7 for 26 to 31.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    // The id must be a valid UUID, since QUuid turns unreadable text into the null id and such
    // sales would all share one receipt. The 16 bytes are 128 bits, which make 25 full groups of
    // five and a rest of three, so 26 characters follow the prefix.
    const QByteArray bytes = QUuid(saleId).toRfc4122();
    QString out = QStringLiteral("TV-");
    // Only the lowest "bits" bits of the buffer are still to be written. Older ones are shifted
    // out at the top or masked off by "& 31", so the buffer never needs clearing. At most 4 bits
    // are left over before a byte adds 8, which fits easily.
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : bytes) {
        buffer = (buffer << 8) | quint8(byte);
        bits += 8;
        while (bits >= 5) {
            // Takes the five highest bits still waiting. A first byte of 0x4B, 01001011 in binary,
            // gives 01001 = 9, the letter J, and leaves 011 to head the next group.
            out += QLatin1Char(alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // The rest is filled up with zero bits on the right: a final 011 becomes 01100 = 12, the
    // letter M. No "=" signs follow, which is what unpadded means.
    if (bits > 0)
        out += QLatin1Char(alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

// Builds the shop's records from what the earlier seeds made.
class Builder {
public:
    // The day is fixed once here, so all records agree on it even if midnight passes during the
    // build. The lists are loaded in the body because list() needs m_records and m_business to be
    // set.
    Builder(RecordStore &records, QString business, QString prefix)
        : m_records(records), m_business(std::move(business)), m_prefix(std::move(prefix)),
          m_today(QDateTime::currentDateTimeUtc().toTimeZone(Nairobi).date())
    {
        m_branches = list(QStringLiteral("branches"));
        m_products = list(QStringLiteral("products"));
        m_customers = list(QStringLiteral("customers"));
    }

    bool ready() const { return m_branches.size() >= 2 && m_customers.size() >= 10 && !m_products.isEmpty(); }

    // Staff come first because bookings, job cards and deliveries name them. Sales come next: they
    // set the products, sold units and sale records that the job cards, warranties, deliveries and
    // serial exceptions read. Moving addSales() down would leave those steps with null records.
    void build()
    {
        addStaff();
        addSales();
        addBookingsAndJobs();
        addQuotations();
        addWarranties();
        addDeliveries();
        addSerialExceptions();
    }

private:
    QList<Json> list(const QString &kind) const { return m_records.list(m_business, kind, {}, 0, -1); }
    // An id is computed from the prefix and a name, not drawn at random, so the same name gives
    // the same id again. That lets one record point to another before it exists, as sale 1 does
    // with "job/3".
    QString id(const QString &what) const { return SampleSeed::idFor(m_prefix + u'/' + what); }
    // The record is taken by value and stamped with its first revision here, so a copy the caller
    // keeps has no "revision".
    void insert(const QString &kind, Json record)
    {
        record["revision"] = 1;
        m_records.insert(m_business, kind, json_value::text(record.at("id")), record);
    }
    const Json &branch(int index) const { return m_branches.at(index); }
    const Json &customer(int index) const { return m_customers.at(index); }
    // A clock time in Nairobi, "days" away from m_today and negative for the past: at(2, 17) is
    // 17:00 the day after tomorrow.
    QString at(int days, int hour, int minute = 0) const
    {
        return ServiceContext::isoText(QDateTime(m_today.addDays(days), QTime(hour, minute), Nairobi));
    }

    // The first product of the catalogue that is not archived and whose name contains the text.
    Json product(const QString &name, bool serialTracked = false) const
    {
        // The search is case-sensitive and follows catalogue order. Serial tracking must match
        // exactly, so a call without the flag passes over serial-tracked products even when their
        // name fits.
        for (const Json &candidate : m_products) {
            if (json_value::stringAt(candidate, "name").contains(name) && !candidate.value("archived", false)
                && candidate.value("serial_tracking", false) == serialTracked)
                return candidate;
        }
        // With no match the first product stands in, so the records still name a real product in a
        // different catalogue. The list must not be empty here, which ready() has checked.
        return m_products.first();
    }

    // Copies the description, price and tax settings out of the product, so the line keeps them as
    // they were when it was made. The quantity stays text, which allows values such as "2.5".
    Json line(const Json &product, const char *quantity) const
    {
        Json entry = Json::object();
        entry["product"] = product.at("id");
        entry["description"] = product.value("display_name", product.value("name", Json("")));
        entry["quantity"] = quantity;
        entry["unit_price"] = product.value("selling_price", Json("0.00"));
        entry["tax_rate"] = product.value("tax_rate", Json("0.00"));
        entry["tax_inclusive"] = product.value("tax_inclusive", false);
        return entry;
    }

    // A line holds only its product's id, so the product is fetched again for the amounts; one
    // that is not found counts as an empty record. Each line needs a quantity and a unit price
    // that SaleAmount can read, because the results are used directly.
    SaleAmount totalOf(const Json &lines) const
    {
        SaleAmount total;
        for (const Json &entry : lines) {
            const std::optional<Json> found =
                m_records.find(m_business, QStringLiteral("products"), json_value::text(entry.at("product")));
            total += checkout_sale::lineAmounts(*SaleAmount::from(entry.at("quantity")),
                                                *SaleAmount::from(entry.at("unit_price")),
                                                found.value_or(Json::object()))
                         .total;
        }
        return total;
    }

    void addStaff()
    {
        // Later steps pick staff by their position in this table: 0 and 1 are the first branch's
        // technicians, 2 its driver and 3 the second branch's technician. New rows belong at the
        // end, or bookings and deliveries change hands.
        const struct {
            const char *name;
            int branch;
            const char *role;
        } staff[] = {{"Joseph Kiprono", 0, "technician"},
                     {"Faith Njeri", 0, "technician"},
                     {"Moses Otieno", 0, "driver"},
                     {"Ann Wambui", 1, "technician"},
                     {"Peter Kamau", 1, "driver"}};
        for (const auto &member : staff) {
            Json record = Json::object();
            record["id"] = s(id(QStringLiteral("staff/") + QLatin1String(member.name)));
            record["name"] = member.name;
            record["branch"] = branch(member.branch).at("id");
            record["branch_name"] = branch(member.branch).at("name");
            record["role"] = member.role;
            record["is_active"] = true;
            // Credited with no service commissions, so the till's staff choice stays as it was.
            record["services"] = Json::array();
            insert(QStringLiteral("staff"), std::move(record));
            // The record was moved into insert(), so the stored copy is read back. Appending
            // inside the loop keeps m_staff in the order of the table.
            m_staff.append(m_records
                               .find(m_business, QStringLiteral("staff"),
                                     id(QStringLiteral("staff/") + QLatin1String(member.name)))
                               .value_or(Json::object()));
        }
    }

    // Writes one cash sale in the first branch and returns it, so that later records can quote its
    // id, receipt and lines. The number makes the id unique and also sets the minute: sale 2
    // happened at 10:17. It has to stay below 45, since 10:60 is not a valid time.
    Json sale(int number, int days, const Json &customerRecord, Json lines, const Json &link = Json())
    {
        const QString saleId = id(QStringLiteral("sale/%1").arg(number));
        // The sale is put on the first till found for the branch; with no till there, "device" is
        // null.
        const QList<Json> tills =
            m_records.list(m_business, QStringLiteral("devices"),
                           {{QStringLiteral("branch"), json_value::text(branch(0).at("id"))}}, 0, 1);
        // Has to be computed before the lines are moved into the record below. The single payment
        // then covers exactly this total.
        const SaleAmount total = totalOf(lines);
        Json payment = Json::object();
        payment["method"] = "cash";
        payment["amount"] = s(total.fixed2());
        Json record = Json::object();
        record["id"] = s(saleId);
        record["branch"] = branch(0).at("id");
        record["device"] = tills.isEmpty() ? Json() : tills.first().at("id");
        record["shift"] = nullptr;
        record["receipt"] = s(receiptOf(saleId));
        record["occurred_at"] = s(at(days, 10, 15 + number));
        record["lines"] = std::move(lines);
        record["customer"] = customerRecord.at("id");
        // The link's fields are merged into the sale and would replace those set above, but not
        // the payments, user and recording time set below. The default link is null, not an
        // object, and adds nothing.
        if (link.is_object())
            for (const auto &[key, value] : link.items())
                record[key] = value;
        record["payments"] = Json::array({std::move(payment)});
        record["user"] = nullptr;
        record["recorded_at"] = record["occurred_at"];
        insert(QStringLiteral("sales"), record);
        return record;
    }

    // A unit of the product in the first branch that the serial seed marked as sold.
    Json soldUnit(const Json &productRecord) const
    {
        // Asks for one unit at most, so the loop ends on its first pass or does not run at all.
        // The caller then gets a null value and has to test for an object.
        for (const Json &unit :
             m_records.list(m_business, QString::fromLatin1(SerialUnitList::Kind),
                            {{QStringLiteral("product"), json_value::text(productRecord.at("id"))},
                             {QStringLiteral("branch"), json_value::text(branch(0).at("id"))},
                             {QStringLiteral("status"), QStringLiteral("sold")}},
                            0, 1))
            return unit;
        return Json();
    }

    void addSales()
    {
        m_phone = product(QStringLiteral("Smartphone"), true);
        m_feature = product(QStringLiteral("Feature Phone"), true);
        m_paper = product(QStringLiteral("A4 Paper Ream"));
        m_copies = product(QStringLiteral("Photocopy A4"));
        m_binding = product(QStringLiteral("Binding"));
        // Sale 1 billed the printing job (job card 3); the link is written below.
        m_printJob = id(QStringLiteral("job/3"));
        // Both ends of this link are written by the seed itself: "work_order" on the sale here,
        // and the sale's id on the job card in addBookingsAndJobs().
        Json link = Json::object();
        link["work_order"] = s(m_printJob);
        m_printSale =
            sale(1, -2, customer(9),
                 Json::array({line(m_copies, "50"), line(m_binding, "2"), line(m_paper, "1")}), link);
        // Sale 2 sold two phones whose units were named at the till.
        Json phones = Json::array();
        for (const Json *item : {&m_phone, &m_feature}) {
            Json entry = line(*item, "1");
            const Json unit = soldUnit(*item);
            // When the branch has no sold unit of the product, the line is still sold, but without
            // "serials", and m_soldUnits gains nothing.
            if (unit.is_object()) {
                m_soldUnits.append(unit);
                entry["serials"] = Json::array({unit.at("id")});
            }
            phones.push_back(std::move(entry));
        }
        m_phoneSale = sale(2, -5, customer(11), std::move(phones));
        // Sale 3: household goods bought for delivery.
        m_goodsSale = sale(3, -1, customer(12),
                           Json::array({line(product(QStringLiteral("Extension Cable")), "2"),
                                        line(product(QStringLiteral("LED Bulb")), "4")}));
    }

    // Returns the booking without storing it, so the caller can still add a job card or a reason.
    // The end follows from the length: 90 minutes from 11:30 give 13:00. The allowed states come
    // from the service desk's own function, so a seeded booking offers the same moves as one made
    // through the endpoints.
    Json appointment(int number, int branchIndex, int customerIndex, const Json &staff,
                     const QString &service, int days, int hour, int minute, int minutes, const char *status)
    {
        const Json serviceRecord = product(service);
        const QDateTime start(m_today.addDays(days), QTime(hour, minute), Nairobi);
        Json record = Json::object();
        record["id"] = s(id(QStringLiteral("appointment/%1").arg(number)));
        record["branch"] = branch(branchIndex).at("id");
        record["branch_name"] = branch(branchIndex).at("name");
        record["customer"] = customer(customerIndex).at("id");
        record["customer_name"] = customer(customerIndex).at("name");
        record["staff"] = staff.at("id");
        record["staff_name"] = staff.at("name");
        record["service"] = serviceRecord.at("id");
        // The fallback is evaluated even when "display_name" is present, so the product must have
        // a "name" in either case.
        record["service_name"] = serviceRecord.value("display_name", serviceRecord.at("name"));
        record["starts_at"] = s(ServiceContext::isoText(start));
        record["ends_at"] = s(ServiceContext::isoText(start.addSecs(minutes * 60)));
        record["status"] = status;
        record["notes"] = "";
        record["job_id"] = nullptr;
        record["allowed_states"] = ServiceDeskEndpoints::appointmentStates(QString::fromLatin1(status));
        return record;
    }

    // Like appointment(), returns the job card unstored. It starts without a booking and without a
    // sale; the caller adds those links where they apply.
    Json job(int number, int branchIndex, int customerIndex, const Json &staff, const char *title,
             const char *workflow, const char *status, Json lines, Json details)
    {
        Json record = Json::object();
        record["id"] = s(id(QStringLiteral("job/%1").arg(number)));
        // Pads the number to four digits with zeros, so job 3 becomes "JOB-0003".
        record["reference"] = s(QStringLiteral("JOB-%1").arg(number, 4, 10, QLatin1Char('0')));
        record["branch"] = branch(branchIndex).at("id");
        record["branch_name"] = branch(branchIndex).at("name");
        record["customer"] = customer(customerIndex).at("id");
        record["customer_name"] = customer(customerIndex).at("name");
        record["assigned_to"] = staff.at("id");
        record["assigned_name"] = staff.at("name");
        record["title"] = title;
        record["workflow"] = workflow;
        record["appointment"] = nullptr;
        record["due_at"] = s(at(2, 17));
        record["details"] = std::move(details);
        // The quoted total must be taken before the next line moves the lines away.
        record["quoted_total"] = s(totalOf(lines).fixed2());
        record["lines"] = std::move(lines);
        record["status"] = status;
        record["allowed_states"] = ServiceDeskEndpoints::jobStates(QString::fromLatin1(status));
        // Keeps "can_bill" in step with the status. The sale step refuses a job card without it,
        // so of the cards made here only a "ready" one can be billed.
        record["can_bill"] = QLatin1String(status) == QLatin1String("ready");
        record["sale"] = nullptr;
        return record;
    }

    void addBookingsAndJobs()
    {
        // These references point into m_staff, which holds because nothing is appended to it after
        // addStaff().
        const Json &joseph = m_staff.at(0);
        const Json &faith = m_staff.at(1);
        const Json &ann = m_staff.at(3);
        // Booking 5 and job card 1 point at each other: "job_id" here and "appointment" on the
        // card below. Both ids are computed, so neither record has to be stored first.
        Json inWorkshop =
            appointment(5, 0, 4, joseph, QStringLiteral("Phone Repair"), 0, 8, 0, 120, "checked_in");
        inWorkshop["job_id"] = s(id(QStringLiteral("job/1")));
        // The state endpoint demands a reason for "no_show", so the seeded booking carries one
        // too. Lying on yesterday, it still falls within the range the bookings list shows.
        Json noShow =
            appointment(4, 0, 3, faith, QStringLiteral("Battery Replacement"), -1, 14, 0, 60, "no_show");
        noShow["status_reason"] = "Customer did not arrive.";
        // The times leave nobody booked twice at once: the first technician's bookings fall on
        // today, tomorrow and the third day from now. The list copies noShow and inWorkshop, so
        // their extra fields have to be set before this point.
        for (Json record :
             {appointment(1, 0, 0, joseph, QStringLiteral("Phone Repair"), 1, 9, 0, 60, "booked"),
              appointment(2, 0, 1, faith, QStringLiteral("Screen Replacement"), 1, 11, 30, 90, "booked"),
              appointment(3, 0, 2, joseph, QStringLiteral("Software Installation"), 3, 10, 0, 30, "booked"),
              noShow, inWorkshop,
              appointment(6, 1, 5, ann, QStringLiteral("Lamination"), 2, 10, 0, 45, "booked")})
            insert(QStringLiteral("appointments"), std::move(record));

        const Json repair = product(QStringLiteral("Phone Repair"));
        Json inProgress =
            job(1, 0, 4, joseph, "Phone Repair", "repair", "in_progress", Json::array({line(repair, "1")}),
                Json{{"customer_instructions", "Call before replacing parts."},
                     {"device_model", "Tecno Spark 10"},
                     {"fault_description", "Does not charge."}});
        inProgress["appointment"] = s(id(QStringLiteral("appointment/5")));
        Json ready = job(2, 0, 6, faith, "Screen replacement and charger", "repair", "ready",
                         Json::array({line(product(QStringLiteral("Screen Replacement")), "1"),
                                      line(product(QStringLiteral("USB Charger")), "1")}),
                         Json{{"customer_instructions", ""},
                              {"device_model", "Infinix Hot 30"},
                              {"fault_description", "Cracked screen."}});
        // Built from the lines of sale 1 and for the same customer, so the quoted total agrees
        // with what the sale charged. It is made as "ready" first and then passed through
        // markBilled(), the same function the sale step uses.
        Json billed =
            job(3, 0, 9, faith, "Brochure printing", "printing", "ready", m_printSale.at("lines"),
                Json{{"customer_instructions", "Staple each copy."}, {"deliverables", "50 brochures"}});
        ServiceDeskEndpoints::markBilled(billed, json_value::text(m_printSale.at("id")));
        Json open = job(4, 1, 7, ann, "Vehicle interior clean", "cleaning", "open",
                        Json::array({line(product(QStringLiteral("Gift Wrapping")), "1")}),
                        Json{{"customer_instructions", ""}, {"material_description", "Fabric seats"}});
        for (Json record : {inProgress, ready, billed, open})
            insert(QStringLiteral("jobs"), std::move(record));
    }

    void addQuotations()
    {
        // Quotation 2 is accepted with ten days left, so a sale in the first branch can convert
        // it. Quotation 3 ran out three days ago yet is stored as "open": no expiry flag is
        // written, and the sale step reads "expired" from the form computed for the current day.
        const struct {
            int number;
            int customer;
            int expiresIn;
            const char *status;
        } quotes[] = {{1, 7, 14, "open"}, {2, 8, 10, "accepted"}, {3, 10, -3, "open"}};
        for (const auto &quote : quotes) {
            Json lines = Json::array({line(product(QStringLiteral("Extension Cable")), "3"),
                                      line(product(QStringLiteral("Delivery Within Town")), "1")});
            SaleAmount net;
            SaleAmount tax;
            SaleAmount total;
            // The lines are taken by reference because each gets its own "total" here. The three
            // sums add up the amounts themselves and become text only when the record is written.
            for (Json &entry : lines) {
                const Json item =
                    m_records
                        .find(m_business, QStringLiteral("products"), json_value::text(entry.at("product")))
                        .value_or(Json::object());
                const checkout_sale::LineAmounts amounts = checkout_sale::lineAmounts(
                    *SaleAmount::from(entry.at("quantity")), *SaleAmount::from(entry.at("unit_price")), item);
                net += amounts.net;
                tax += amounts.tax;
                total += amounts.total;
                entry["total"] = s(amounts.total.fixed2());
            }
            Json record = Json::object();
            record["id"] = s(id(QStringLiteral("quotation/%1").arg(quote.number)));
            record["reference"] = s(QStringLiteral("QT-%1").arg(quote.number, 4, 10, QLatin1Char('0')));
            record["branch"] = branch(0).at("id");
            record["branch_name"] = branch(0).at("name");
            record["customer"] = customer(quote.customer).at("id");
            record["customer_name"] = customer(quote.customer).at("name");
            record["status"] = quote.status;
            record["expires_on"] = s(m_today.addDays(quote.expiresIn).toString(Qt::ISODate));
            record["notes"] = "Delivery within Nairobi included.";
            record["lines"] = std::move(lines);
            record["totals"] =
                Json{{"net", s(net.fixed2())}, {"tax", s(tax.fixed2())}, {"total", s(total.fixed2())}};
            record["sale"] = nullptr;
            insert(QString::fromLatin1(QuotationEndpoints::Kind), std::move(record));
        }
    }

    void addWarranties()
    {
        const Json &lines = m_phoneSale.at("lines");
        // Days of cover for the first and the second unit. The loop below is bound to two by this
        // array and stops earlier when fewer sold units were found.
        const int days[] = {365, 180};
        for (int i = 0; i < 2 && i < m_soldUnits.size(); ++i) {
            const Json &unit = m_soldUnits.at(i);
            // The day of sale 2, which addSales() also places five days back; the two numbers have
            // to change together. With 365 days of cover the first warranty ends 360 days from
            // today.
            const QDate start = m_today.addDays(-5);
            Json record = Json::object();
            record["id"] = s(id(QStringLiteral("warranty/%1").arg(i + 1)));
            record["sale_line"] = WarrantyEndpoints::saleLineId(1, i);
            record["sale"] = m_phoneSale.at("id");
            record["receipt"] = m_phoneSale.at("receipt");
            record["product"] = lines.at(i).at("product");
            record["description"] = unit.value("product_name", Json(""));
            record["serial"] = unit.value("serial", Json(""));
            record["branch_name"] = branch(0).at("name");
            record["coverage_days"] = days[i];
            record["starts_on"] = s(start.toString(Qt::ISODate));
            record["ends_on"] = s(start.addDays(days[i]).toString(Qt::ISODate));
            record["terms"] = "Manufacturer defects covered. Water and impact damage excluded.";
            record["voided_at"] = nullptr;
            insert(QString::fromLatin1(WarrantyEndpoints::RegistrationKind), std::move(record));
        }
        // The claim below names warranty 1, which exists only when a sold unit was found, and it
        // reads the first unit, so an empty list must end here.
        if (m_soldUnits.isEmpty())
            return;
        Json claim = Json::object();
        claim["id"] = s(id(QStringLiteral("warranty-claim/1")));
        claim["reference"] = "WC-0001";
        claim["warranty"] = s(id(QStringLiteral("warranty/1")));
        claim["description"] = m_soldUnits.first().value("product_name", Json(""));
        claim["serial"] = m_soldUnits.first().value("serial", Json(""));
        claim["receipt"] = m_phoneSale.at("receipt");
        claim["issue"] = "Screen flickers after two days.";
        claim["status"] = "received";
        claim["events"] = Json::array(
            {Json{{"to", "received"}, {"note", "Screen flickers after two days."}, {"actor", "admin"}}});
        // Taken from the warranty desk's own function, so the claim offers the moves that desk
        // gives for "received".
        claim["next_states"] = WarrantyEndpoints::claimStates(QStringLiteral("received"));
        insert(QString::fromLatin1(WarrantyEndpoints::ClaimKind), std::move(claim));
    }

    void addDeliveries()
    {
        // The driver of the first branch, where the three sales were made and from which the
        // deliveries go out.
        const Json &driver = m_staff.at(2);
        // Points at the sales kept by addSales(), so each note repeats the id, receipt and lines
        // of a sale that is really stored. The three rows show a delivery in different states.
        const struct {
            int number;
            const Json *sale;
            const char *status;
            const char *recipient;
            const char *address;
        } orders[] = {{1, &m_phoneSale, "delivered", "Lucy Wafula", "Kimathi Street, 3rd floor, Nairobi"},
                      {2, &m_printSale, "dispatched", "Brian Ochieng", "Ngong Road office park, Block B"},
                      {3, &m_goodsSale, "ready", "Esther Kamau", "Kileleshwa, Othaya Road, house 14"}};
        for (const auto &order : orders) {
            Json lines = Json::array();
            for (const Json &entry : order.sale->at("lines")) {
                const Json item =
                    m_records
                        .find(m_business, QStringLiteral("products"), json_value::text(entry.at("product")))
                        .value_or(Json::object());
                // Services cannot be carried to a customer, so their lines stay off the note. A
                // product that is not found has no "item_kind" and is kept as goods, in "pcs".
                if (json_value::stringAt(item, "item_kind") == QLatin1String("service"))
                    continue;
                lines.push_back(Json{{"description", entry.at("description")},
                                     {"quantity", entry.at("quantity")},
                                     {"unit", item.value("unit", Json("pcs"))}});
            }
            Json record = Json::object();
            record["id"] = s(id(QStringLiteral("delivery/%1").arg(order.number)));
            record["reference"] = s(QStringLiteral("DN-%1").arg(order.number, 4, 10, QLatin1Char('0')));
            record["sale"] = order.sale->at("id");
            record["sale_receipt"] = order.sale->at("receipt");
            record["branch"] = branch(0).at("id");
            record["branch_name"] = branch(0).at("name");
            record["assigned_to"] = driver.at("id");
            record["staff_name"] = driver.at("name");
            record["recipient"] = order.recipient;
            record["contact"] = "+254700100200";
            record["address"] = order.address;
            record["status"] = order.status;
            record["lines"] = std::move(lines);
            record["events"] = Json::array();
            insert(QString::fromLatin1(DistributionEndpoints::Kind), std::move(record));
        }
    }

    void addSerialExceptions()
    {
        // One whole and one fractional quantity of the product that addSales() looked up as
        // serial-tracked.
        const char *quantities[] = {"2", "2.5"};
        for (int i = 0; i < 2; ++i) {
            Json record = Json::object();
            record["id"] = s(id(QStringLiteral("serial-exception/%1").arg(i + 1)));
            // The receipt is computed from the id of a sale that this builder does not insert, so
            // it matches none of the sales made above.
            record["receipt"] = s(receiptOf(id(QStringLiteral("offline-sale/%1").arg(i + 1))));
            record["product"] = m_phone.at("id");
            record["product_name"] = m_phone.value("display_name", m_phone.at("name"));
            record["branch"] = branch(0).at("id");
            record["branch_name"] = branch(0).at("name");
            record["quantity"] = quantities[i];
            record["status"] = "open";
            insert(QString::fromLatin1(SerialDeskEndpoints::ExceptionKind), std::move(record));
        }
    }

    RecordStore &m_records;
    QString m_business;
    QString m_prefix;
    QDate m_today;
    QList<Json> m_branches;
    QList<Json> m_products;
    QList<Json> m_customers;
    QList<Json> m_staff;
    // The units named on the lines of sale 2, at most one for each phone; warranties are made from
    // these.
    QList<Json> m_soldUnits;
    Json m_phone;
    Json m_feature;
    Json m_paper;
    Json m_copies;
    Json m_binding;
    QString m_printJob;
    // The three sales as sale() returned them, kept for the job card, warranties and deliveries.
    // They lack "revision", which only the stored copies have.
    Json m_printSale;
    Json m_phoneSale;
    Json m_goodsSale;
};

}  // namespace

// Ids depend on the prefix and not on the business, so two businesses need different prefixes to
// get records with different ids.
void ServiceSeed::addTo(const QString &business, const QString &prefix)
{
    Builder builder(m_records, business, prefix);
    if (builder.ready())
        builder.build();
}
