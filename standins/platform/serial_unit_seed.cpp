/*
 * Creates serial units in each branch of a business for its serial-tracked products. Branches and
 * products are read from the store, so both must be there before addTo() runs. One counter runs
 * through all products and branches, which keeps the generated serials apart, and with them the
 * record ids built from prefix and serial.
 */
#include "serial_unit_seed.h"

#include "sample_seed.h"
#include "serial_unit_list.h"

namespace {

// A 15-digit IMEI: 14 digits and the Luhn check digit.
QString imei(qint64 number)
{
    const QString body = QStringLiteral("35") + QStringLiteral("%1").arg(number % 1000000000000LL, 12, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < body.size(); ++i) {
        int digit = body.at(body.size() - 1 - i).digitValue();
        // Counting starts at the rightmost body digit, which is doubled because the check digit
        // will stand to its right. A 7 becomes 14, less 9 is 5, the same as 1 + 4.
        if (i % 2 == 0) {
            digit *= 2;
            if (digit > 9)
                digit -= 9;
        }
        sum += digit;
    }
    // For 104729 the body is 35000000104729 and the sum 25, so the check digit is 5. The outer %
    // 10 turns a 10 into 0 when the sum ends in 0.
    return body + QString::number((10 - sum % 10) % 10);
}

bool isPhone(const Json &product)
{
    return json_value::stringAt(product, "name").contains(QLatin1String("Phone"));
}

}  // namespace

void SerialUnitSeed::addUnit(const QString &business, const QString &prefix, const QString &serial,
                             const Json &product, const Json &branch, const char *status)
{
    const QString id = SampleSeed::idFor(prefix + QStringLiteral("/serial/") + serial);
    Json unit = Json::object();
    unit["id"] = id.toStdString();
    unit["serial"] = serial.toStdString();
    unit["product"] = product.value("id", Json());
    unit["product_name"] = product.value("display_name", product.value("name", Json()));
    unit["branch"] = branch.value("id", Json());
    unit["branch_name"] = branch.value("name", Json());
    unit["status"] = status;
    unit["revision"] = 1;
    m_records.insert(business, QString::fromLatin1(SerialUnitList::Kind), id, unit);
}

void SerialUnitSeed::addTo(const QString &business, const QString &prefix)
{
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    const QList<Json> products = m_records.list(
        business, QStringLiteral("products"), {{QStringLiteral("serial_tracking"), QStringLiteral("1")}}, 0, -1);
    qint64 number = 0;
    bool sampleAdded = false;
    for (qsizetype p = 0; p < products.size(); ++p) {
        const Json &product = products.at(p);
        if (product.value("archived", false))
            continue;
        for (const Json &branch : branches) {
            const auto nextSerial = [&] {
                ++number;
                return isPhone(product) ? imei(104729LL * number)
                                        : QStringLiteral("SN-%1").arg(number, 6, 10, QLatin1Char('0'));
            };
            // Set after the archived products are skipped, and takes no number from the counter.
            if (!sampleAdded) {
                addUnit(business, prefix, QString::fromLatin1(EncodingSample), product, branch, "available");
                sampleAdded = true;
            }
            for (int i = 0; i < AvailablePerBranch; ++i)
                addUnit(business, prefix, nextSerial(), product, branch, "available");
            addUnit(business, prefix, nextSerial(), product, branch, "sold");
            // p counts archived products too, so the positions 0, 3, 6 refer to the unfiltered
            // list.
            if (p % 3 == 0)
                addUnit(business, prefix, nextSerial(), product, branch, "quarantined");
        }
    }
}
