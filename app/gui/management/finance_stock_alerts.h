#pragma once

#include <QWidget>

#include <functional>

#include "base/util/json.h"

class FinanceWidthSwitch;

// The low-stock panel's body: at most the first six alerts, as a table from 640 px (picture,
// name and branch, stock in the error colour, alert level and a "Restock" button that opens
// "Restocking") or as a list of lines below it (a tap opens "stock"). Each row's picture is the
// product record fetched for it, shown as the catalogue's thumbnail (the goods symbol without one).
class FinanceStockAlerts : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *EmptyLine = "No low-stock alerts for these branches.";
    static constexpr int PictureSize = 44;

    FinanceStockAlerts(const Json &alerts, const Json &photos, std::function<void(const QString &)> openPage,
                       QWidget *parent = nullptr);

    // The product record shown for a row: the one fetched for its product, else an empty record.
    static Json photo(const Json &photos, const QString &product);
    // Null when there are no rows (the empty line shows instead).
    FinanceWidthSwitch *views() const { return m_views; }

private:
    QWidget *table(const Json &photos);
    QWidget *list(const Json &photos);
    QWidget *picture(const Json &photos, const QString &product, QWidget *parent) const;

    Json m_alerts;
    std::function<void(const QString &)> m_openPage;
    FinanceWidthSwitch *m_views = nullptr;
};
