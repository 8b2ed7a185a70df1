/*
 * Tops up a shop's sample stock transfers between two named branches, so that there are transfer
 * notes to ask for. It looks up both branches, counts the transfers already running from the first
 * to the second, gathers candidate goods and inserts the transfers still short of two. The count
 * doubles as the starting index of the insert loop, so it has to be taken first.
 */
#include "platform/documents/document_seed.h"

#include <QDateTime>

#include "platform/rentals/desk_rules.h"
#include "platform/sample_seed.h"

namespace {

using desk_rules::s;

QString text(const Json &record, const char *key)
{
    return desk_rules::textAt(record, key);
}

std::optional<Json> branchNamed(const QList<Json> &branches, const QString &name)
{
    for (const Json &branch : branches) {
        if (text(branch, "name") == name)
            return branch;
    }
    return std::nullopt;
}

}  // namespace

void DocumentSeed::addTo(const QString &business, const QString &prefix)
{
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    const std::optional<Json> from = branchNamed(branches, QStringLiteral("Main Street"));
    const std::optional<Json> to = branchNamed(branches, QStringLiteral("Airport Road"));
    // A business lacking either branch gets no transfers; past this point both results can be
    // dereferenced.
    if (!from || !to)
        return;
    // Each transfer adds 0 or 1. With one match the insert loop starts at n = 1 and adds just the
    // received transfer; with two or more it adds nothing.
    int existing = 0;
    for (const Json &transfer : m_records.list(business, QStringLiteral("transfers"), {}, 0, -1))
        existing += text(transfer, "source") == text(*from, "id") && text(transfer, "destination") == text(*to, "id");
    QList<Json> goods;
    for (const Json &product : m_records.list(business, QStringLiteral("products"), {}, 0, 40)) {
        if (text(product, "item_kind") == QLatin1String("goods") && product.value("serial_tracking", false) != true)
            goods.append(product);
    }
    const char *states[] = {"in_transit", "received"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int n = existing; n < 2 && goods.size() >= 4; ++n) {
        Json lines = Json::array();
        for (int i = 0; i < 2; ++i) {
            const Json &product = goods.at(10 + n * 2 + i);
            lines.push_back(Json{{"product", product.at("id")},
                                 {"product_name", product.value("display_name", product.value("name", Json("")))},
                                 {"quantity", s(QString::number(3 * (i + 1)))}});
        }
        // The status follows n, and so does the age: n = 0 is in transit and 3 days old, n = 1 is
        // received and 4 days old.
        Json transfer = Json{{"id", s(SampleSeed::idFor(prefix + QStringLiteral("/document-transfer/") + QString::number(n)))},
                             {"status", states[n]},
                             {"source", from->at("id")},
                             {"source_name", from->at("name")},
                             {"destination", to->at("id")},
                             {"destination_name", to->at("name")},
                             {"lines", lines},
                             {"created_at", s(now.addDays(-3 - n).toString(Qt::ISODateWithMs))},
                             {"revision", 1}};
        m_records.insert(business, QStringLiteral("transfers"), text(transfer, "id"), transfer);
    }
}
