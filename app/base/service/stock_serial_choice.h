#pragma once

#include <QString>
#include <QStringList>

#include "base/util/json.h"

// What the serial picker holds for one call: the units of the last successful load, the ids the
// user ticked (kept across searches, so units can be collected one search at a time), whether a
// load runs and the last load failure. The dialog draws it; the rules live here.
class StockSerialChoice {
public:
    static constexpr int MinimumQuantity = 1;
    static constexpr int MaximumQuantity = 1000;
    static constexpr const char *QuantityRefusal =
        "Choose a whole quantity from 1 to 1000 for serial-tracked goods.";

    // Throws FormatError with QuantityRefusal for a quantity outside 1 to 1000.
    static void checkQuantity(int quantity);
    // The available units of a product in a branch whose serial matches the search text (trimmed;
    // an empty text lists them all). Every value is percent-encoded.
    static QString unitsPath(const QString &branch, const QString &product, const QString &search);
    // A unit's id as text (numbers in their decimal form).
    static QString unitId(const Json &unit);

    explicit StockSerialChoice(int quantity);

    int quantity() const { return m_quantity; }
    // Replies in order; empty until the first load succeeds.
    const Json &units() const { return m_units; }
    // The first load starts as the dialog shows, so a new choice counts as loading.
    bool loading() const { return m_loading; }
    // Empty when the last load succeeded (or none has ended yet).
    const QString &error() const { return m_error; }

    // The error stays until a load succeeds.
    void loadStarted() { m_loading = true; }
    void loadSucceeded(Json units);
    // The units shown before stay.
    void loadFailed(QString error);

    bool isSelected(const QString &id) const { return m_selected.contains(id); }
    void setSelected(const QString &id, bool selected);
    int selectedCount() const { return int(m_selected.size()); }
    // "Select exactly N serial numbers. Selected: k. ..."
    QString summary() const;
    // Only exactly the quantity, and never while a load may still change the list.
    bool canUse() const { return !m_loading && selectedCount() == m_quantity; }
    // The ticked ids in ascending code-unit order ("10" before "9").
    QStringList answer() const;

private:
    int m_quantity;
    Json m_units = Json::array();
    QStringList m_selected;  // in the order ticked
    bool m_loading = true;
    QString m_error;
};
