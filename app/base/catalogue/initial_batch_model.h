#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;

// One batch to be made by the initial set-up, as typed.
struct InitialBatchRow {
    int key = 0;
    QString branch;
    QString batchNumber;
    QString quantity;
    std::optional<QDate> expiry;
    bool quarantined = false;
};

// The initial batch set-up without its widgets: divides the stock a business already owns of one
// item, branch by branch, into named batches that must add up exactly to each branch's balance,
// and switches the item to batch tracking. Nothing is frozen: each attempt builds its body from
// the rows as they stand. A failed set-up may still have taken effect, so a failure is settled
// by reading the product's batch_tracking flag. Held by shared pointer; close() drops late replies.
class InitialBatchModel : public std::enable_shared_from_this<InitialBatchModel> {
public:
    struct Hooks {
        std::function<void()> changed;
        // "Enable batch tracking?"; true when the user chose "Enable tracking".
        std::function<QCoro::Task<bool>()> confirmEnable;
    };

    static constexpr int LongestBatchNumber = 100;
    static constexpr int MostPlaces = 4;
    static const QDate FirstExpiry;
    static const QDate LastExpiry;
    static const QString RetryNote;

    InitialBatchModel(std::shared_ptr<Api> api, Json item, DescribeFunction describe, Hooks hooks);

    QString itemName() const;
    QString unit() const;
    // The item's stock rows with their branch_label, in server order; none until loaded.
    const std::optional<Json> &stockRows() const { return m_stockRows; }
    const QList<InitialBatchRow> &rows() const { return m_rows; }
    QList<InitialBatchRow> rowsOf(const QString &branch) const;
    InitialBatchRow *row(int key);
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    bool canSave() const { return !m_busy && m_stockRows.has_value(); }
    QString confirmLabel() const;

    void addRow(const QString &branch);
    void removeRow(int key);

    // Stock rows of the item, then the branches; then applyStockRows.
    QCoro::Task<> load();
    // Shows the loaded stock rows (with their branch_label) and prepares one empty row for each
    // branch with stock.
    void applyStockRows(Json stockRows);
    // The first problem with the rows, in the user's words, or none.
    std::optional<QString> validate() const;
    // The set-up body: one object per row, in row order.
    Json body() const;
    // Checks, asks, sends; true when batch tracking is on afterwards (the dialog closes).
    QCoro::Task<bool> save();
    void close() { m_closed = true; }

    // The stock rows of the item from a stock list, each given its branch_label.
    static Json itemStockRows(const Json &stock, const Json &branches, const QString &itemId);

private:
    void changed() const;

    std::shared_ptr<Api> m_api;
    Json m_item;
    DescribeFunction m_describe;
    Hooks m_hooks;
    std::optional<Json> m_stockRows;
    QList<InitialBatchRow> m_rows;
    int m_nextKey = 0;
    bool m_busy = false;
    bool m_closed = false;
    std::optional<QString> m_error;
};
