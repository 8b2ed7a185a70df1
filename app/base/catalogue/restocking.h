#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "base/util/compact_list.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// What to buy: for every branch and every product that is neither archived nor a service and
// whose balance there is at or below its reorder level, the quantity that brings it up to a
// multiple of the reorder level, and its buying cost. Estimates only: plain numbers, no rounding
// before display; nothing is bought or changed.
namespace restocking {

// A value's text read as a number; 0 for anything else (null, text, NaN, infinity).
double stockNumber(const Json &value);

// "#,##0.00" and "0.####" in the application's locale.
QString amount(double value);
QString qty(double value);

struct Recommendation {
    QString product;   // display name, else name
    QString sku;
    QString branchId;
    QString branch;
    double quantity = 0;  // the balance
    double target = 0;
    double buy = 0;
    QString unit;
    double cost = 0;
    double estimate = 0;
    QString costSource;  // "Product buying price", "Average stock cost" or "Buying cost missing"
};

// The three lists reduced to what the recommendations read, made once per load (on a worker
// for big lists), so that each change of branch or target costs one pass without parsing.
struct Facts {
    struct Product {
        QString id;
        double reorderLevel = 0;
        double buyingPrice = 0;
        QString text;
        QString sku;
        QString unit;
    };
    struct Stock {
        double quantity = 0;
        double averageCost = 0;
    };
    struct Branch {
        QString id;
        QString name;
    };
    std::vector<Product> products;  // archived products and services are left out
    QHash<QString, Stock> stock;    // by branch id + "/" + product id; the later row wins
    std::vector<Branch> branches;

    static Facts of(const Json &products, const Json &stock, const Json &branches);
    static Facts of(const CompactList &products, const CompactList &stock, const Json &branches);
};

// Branch by branch in list order, product by product, sorted by balance and then by product
// text (character codes: upper case first). multiplier is 1, 2 or 3.
QList<Recommendation> recommend(const Facts &facts, int multiplier);
// The same from the three record lists, as maps with the keys in the order shown.
Json recommendStock(const Json &products, const Json &stock, const Json &branches, int multiplier);

// The totals of the shown recommendations: their number, the known-cost subtotal and how many
// have no buying cost.
struct Totals {
    qsizetype count = 0;
    double subtotal = 0;
    qsizetype missingCosts = 0;
};
Totals totals(const QList<Recommendation> &shown);

// The buying list as copied to the clipboard.
QString copyText(const QList<Recommendation> &shown, int multiplier);

}  // namespace restocking

// The "Restocking" page without widgets: the three lists of the last good load, the branch and
// target chosen, and the recommendations shown for them.
class Restocking : public QObject {
    Q_OBJECT
public:
    Restocking(std::shared_ptr<Api> api, Session *session, DescribeFunction describe, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    const QString &error() const { return m_error; }
    const std::optional<QDateTime> &lastRefreshed() const { return m_refreshed; }
    const std::vector<restocking::Facts::Branch> &branches() const { return m_facts.branches; }
    const QString &selectedBranch() const { return m_branch; }
    int multiplier() const { return m_multiplier; }
    // The list is shown (and may be copied) after a good load while no error stands.
    bool listShown() const { return !m_loading && m_error.isEmpty() && m_refreshed.has_value(); }

    void setSelectedBranch(const QString &branch);
    void setMultiplier(int multiplier);

    // The recommendations for the chosen branch and target, worked out again only when the
    // lists or the target changed.
    const QList<restocking::Recommendation> &shown() const;

    QCoro::Task<> load();

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<Api> m_api;
    Session *m_session = nullptr;
    DescribeFunction m_describe;
    bool m_loading = false;
    QString m_error;
    std::optional<QDateTime> m_refreshed;
    QString m_branch;
    int m_multiplier = 2;
    restocking::Facts m_facts;
    mutable std::optional<QList<restocking::Recommendation>> m_shown;
};
