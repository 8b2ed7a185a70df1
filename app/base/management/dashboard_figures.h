#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "base/management/finance_icons.h"
#include "base/util/json.h"

// What the dashboard's figures view shows for one dashboard reply, read without widgets: which
// sections show (the business's chosen widgets and the goods and rewards checks), the texts of
// every card, row and note, and where each link leads. It computes no figure; amounts are the
// platform's, formatted by recordValue.
class DashboardFigures {
public:
    // One metric card.
    struct Metric {
        QString title;
        QString value;
        QString caption;
        FinanceIcon icon = FinanceIcon::Briefcase;
        quint32 accent = 0xFF009DA5;
        bool errorAccent = false;          // drawn in the theme's error colour instead of accent
        std::optional<QString> route;      // the page key a tap opens; none: the card is not a link
    };
    struct RecentSale {
        QString receipt;
        QString when;
        QString branch;
        QString cashier;
        QString total;
    };
    struct StockAlert {
        QString product;   // the product id, for its picture
        QString name;
        QString branch;
        QString quantity;
        QString level;
        QString subtitle;  // the narrow list's second line
    };
    struct TopProduct {
        QString heading;
        QString units;
        QString sales;
        QString profit;
    };

    // The section keys a business may pick, in the order the view shows them.
    static const QStringList &sectionKeys();

    explicit DashboardFigures(Json reply);

    const Json &reply() const { return m_reply; }
    // Whether the business shows a section: true for every key when the reply names no widgets.
    bool visible(const QString &key) const;
    // The currency text, a space and recordValue("amount", value under key).
    QString money(const QString &key) const;
    // The list under a key as records; anything that is not a list of objects gives what it can.
    Json rows(const QString &key) const;
    bool hasGoods() const;
    bool hasRewards() const;
    QString currency() const;

    QList<Metric> headlineCards() const;
    QList<Metric> secondaryCards() const;
    bool showsTrend() const { return visible(QStringLiteral("trends")); }
    bool showsPayments() const { return visible(QStringLiteral("payments")); }
    bool showsRecent() const { return visible(QStringLiteral("recent")); }
    bool showsStockAlerts() const { return visible(QStringLiteral("stock_alerts")) && hasGoods(); }
    bool showsActivity() const;
    bool showsTopProducts() const { return visible(QStringLiteral("top_products")); }

    QString lowStockTitle() const;
    QString lowStockSubtitle() const;
    QList<RecentSale> recentSales() const;
    QList<Metric> activityCards() const;
    QList<TopProduct> topProducts() const;
    QString closingNote() const;
    // The pictures the page fetched, by product id (an empty map when none).
    Json photos() const;

    // The first six low-stock rows as the alerts table shows them.
    static QList<StockAlert> stockAlerts(const Json &alerts);
    static constexpr int MostStockAlerts = 6;

private:
    Json m_reply;
};
