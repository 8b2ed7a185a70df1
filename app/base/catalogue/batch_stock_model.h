#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;

// Rules and paths the batch dialogs share.
namespace batch_stock {

QString itemBatchesPath(const QString &itemId);
QString reconcilePath(const QString &itemId);
QString productPath(const QString &itemId);
QString quarantinePath(const QString &batchId);
QString wastagePath(const QString &batchId);

// The typed text reads as a finite number (no "inf", no "nan") greater than zero, or zero or more.
bool isPositive(const QString &typed);
bool isZeroOrMore(const QString &typed);

// "Main Street · MLK-A101": how a batch is named in choices and labels.
QString batchLabel(const Json &batch);

}  // namespace batch_stock

// The batch stock dialog without its widgets: the batches of one stock item in every branch, the
// item's tracking flag, and a loss recorded against one batch. A loss keeps its body, with its
// operation id, after any failure and is sent again unchanged until it succeeds or the dialog
// closes; while it is held nothing else can be chosen. Held by shared pointer; close() makes
// every later reply drop.
class BatchStockModel : public std::enable_shared_from_this<BatchStockModel> {
public:
    struct Hooks {
        // Something shown changed.
        std::function<void()> changed;
        // Asks "Record stock loss?" with the question text; true when the user chose "Record loss".
        std::function<QCoro::Task<bool>(QString question)> confirmLoss;
    };

    static const QString RetryNote;

    BatchStockModel(std::shared_ptr<Api> api, Json item, DescribeFunction describe, Hooks hooks);

    const std::shared_ptr<Api> &api() const { return m_api; }
    const Json &item() const { return m_item; }
    QString itemId() const;
    QString unit() const;
    const DescribeFunction &describe() const { return m_describe; }

    // None until the first load succeeds.
    const std::optional<Json> &batches() const { return m_batches; }
    std::optional<Json> batch(const QString &id) const;
    bool tracking() const { return m_tracking; }
    const std::optional<QString> &error() const { return m_error; }
    bool busy() const { return m_busy; }
    bool holdsFrozenLoss() const { return m_frozenLoss.has_value(); }
    // Loss inputs, the hold buttons and "Reconcile allocation" wait while a loss is held.
    bool actionsOpen() const { return !m_busy && !m_frozenLoss; }
    // "Saving…", "Retry same loss" or "Record loss".
    QString lossButtonText() const;
    // The loss body held for an identical retry.
    std::optional<Json> frozenLossBody() const;

    // ---- loss inputs ----------------------------------------------------------------------
    QString lossQuantity;
    QString lossReason;
    std::optional<QString> chosenBatch;

    // The batch list, then the product's tracking flag. Loads are not serialised: the last to
    // finish decides what is shown.
    QCoro::Task<> load();
    // Records a loss: checks, asks, freezes and sends; or sends the held loss again.
    QCoro::Task<> waste();
    // The dialog closed: the held loss is dropped and replies still on their way are ignored.
    void close();
    bool closed() const { return m_closed; }

private:
    struct FrozenLoss {
        QString batch;
        Json body;
    };

    void changed() const;

    std::shared_ptr<Api> m_api;
    Json m_item;
    DescribeFunction m_describe;
    Hooks m_hooks;
    std::optional<Json> m_batches;
    bool m_tracking = false;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_closed = false;
    std::optional<FrozenLoss> m_frozenLoss;
};

// One open hold dialog: holds a batch that is not held, or releases one that is. Its request is
// made at the first confirm and kept, whatever the failure, until the dialog closes.
class BatchHoldState {
public:
    explicit BatchHoldState(Json batch);

    // The new state is "held".
    bool holding() const { return m_holding; }
    const Json &batch() const { return m_batch; }
    QString title() const;
    QString note() const;
    QString confirmLabel() const { return m_write->buttonText(); }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }

    QString reason;

    // The request body: quarantined, reason, expected_updated_at (as loaded), operation_id.
    Json body() const;
    // One press of the confirm button; true when the platform made the change.
    QCoro::Task<bool> confirm(std::shared_ptr<Api> api);

private:
    Json m_batch;
    bool m_holding = false;
    std::shared_ptr<DeskWrite> m_write;
};

// One open reconciliation dialog: a count per batch (starting at its quantity) and a reason.
// Its request is made at the first confirm and kept, whatever the failure, until it closes.
class BatchReconcileState {
public:
    BatchReconcileState(QString itemId, const Json &batches);

    const Json &batches() const { return m_batches; }
    QString confirmLabel() const { return m_write->buttonText(); }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }

    // One count per batch, in list order.
    QList<QString> counts;
    QString reason;

    Json body() const;
    QCoro::Task<bool> confirm(std::shared_ptr<Api> api);

private:
    QString m_itemId;
    Json m_batches;
    std::shared_ptr<DeskWrite> m_write;
};
