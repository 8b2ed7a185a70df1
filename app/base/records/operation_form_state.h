#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <set>

#include "base/records/write_request.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/util/json.h"
#include "base/util/compact_list.h"

class Api;

// The operation dialog without its widgets: the inputs of one operation kind ("opening",
// "restock", "purchases", "adjust", "refunds", "staff"), the body built from them and the save
// under the operation dialog's outcome rule: a reply below 500 gives the inputs back (the next
// body keeps the same operation id); no reply or 500 and more keeps the body, locked, for an
// identical retry. The staff kind treats every failure as definite. Held by shared pointer: a
// request keeps it alive until its reply is in.
class OperationFormState : public std::enable_shared_from_this<OperationFormState> {
public:
    // One product line of the receiving kinds.
    struct ItemRow {
        std::optional<QString> product;
        QString quantity = QStringLiteral("1");
        QString unitCost;
        std::optional<QString> serialText;
        std::optional<QString> batchNumber;
        std::optional<QString> expiresOn;  // "YYYY-MM-DD"
        QString costKey;   // renewed with the product: the buying price input starts again
        QString batchKey;  // renewed with the product: the batch input starts again
    };

    // What a save ended with.
    struct SaveOutcome {
        bool saved = false;
        // The refund's settlement to show before the dialog closes.
        std::optional<Json> settlement;
    };

    // Which lookup lists a kind loads ("branches", "products", "suppliers", "stock", "sales").
    static QStringList lookupsOf(const QString &kind);
    static bool isKind(const QString &kind);

    OperationFormState(QString kind, QHash<QString, CompactList> lookups, std::optional<Json> record,
                       DescribeFunction describe = describeFunction());

    const QString &kind() const { return m_kind; }
    const std::optional<Json> &record() const { return m_record; }
    const QString &operationId() const { return m_operationId; }
    bool purchasing() const;
    QString title() const;
    // "Saving…", "Retry same request" or the kind's own label.
    QString confirmLabel() const;
    QString confirmBaseLabel() const;
    // The note under the receiving inputs of the kind.
    QString receivingNote() const;
    CompactList lookup(const QString &name) const;

    // ---- inputs --------------------------------------------------------------------------
    QString reason;
    QString username;
    QString email;
    QString password;
    QString countedQuantity;
    QStringList assignedBranches;
    QList<ItemRow> rows;
    Json saleLines = Json::array();
    std::optional<QString> chosenBranch;
    std::optional<QString> chosenSupplier;  // "" is "No supplier"
    std::optional<QString> chosenStock;
    std::optional<QString> chosenSale;
    QString role = QStringLiteral("employee");
    bool active = true;

    bool loadingSale() const { return m_loadingSale; }
    bool saving() const { return m_request->saving(); }
    bool holdsFrozen() const { return m_request->holdsFrozen(); }
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const QString &error() const { return m_error; }

    // The products a receiving row may name: neither archived nor services.
    const CompactList &receivableProducts() const { return m_receivable; }
    std::optional<Json> rowProduct(const ItemRow &row) const;
    static QString productText(const Json &product);
    static QString stockText(const Json &stock);
    static QString saleText(const Json &sale);

    void chooseProduct(qsizetype row, const QString &productId);
    void addRow();
    void removeRow(qsizetype row);
    void chooseStock(const QString &stockId);
    void toggleBranch(const QString &branchId, bool on);
    // Loads the chosen receipt's sale and its returnable lines; ignored without an id.
    QCoro::Task<> chooseSale(std::shared_ptr<Api> api, QString saleId);
    void setLineValue(qsizetype line, const char *key, const QString &text);
    void toggleLineSet(qsizetype line, const char *key, const QString &id, bool on);
    bool lineSetHas(qsizetype line, const char *key, const QString &id) const;

    // The decimal rule: the trimmed text read exactly; refused with label + " must be greater than
    // zero." (positive) or label + " must be zero or greater.".
    static Decimal number(const QString &value, const QString &label, bool positive = true);

    // The body of the kind; throws an AppError with the user's text when the inputs are refused.
    Json payload() const;
    // The request of the kind: method and path.
    QByteArray method() const;
    QString path() const;

    QCoro::Task<SaveOutcome> save(std::shared_ptr<Api> api);

    static const QString UncertainNote;

private:
    Json receivingPayload() const;
    Json adjustPayload() const;
    Json refundPayload() const;
    Json staffPayload() const;

    QString m_kind;
    QHash<QString, CompactList> m_lookups;
    std::optional<Json> m_record;
    DescribeFunction m_describe;
    QString m_operationId;
    CompactList m_receivable;
    std::shared_ptr<WriteRequest> m_request;
    QString m_error;
    bool m_loadingSale = false;
};
