#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/records/write_request.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;

// One variation of the family: its own product code, barcode, size, colour and opening quantity,
// as typed. The key ties the row to its card, so removing one row leaves the others' text where
// it was.
struct VariantRow {
    int key = 0;
    QString sku;
    QString barcode;
    QString size;
    QString colour;
    QString quantity = QStringLiteral("0");
};

// The variations dialog without its widgets: a family of products that share a name, a style
// code, prices and taxes, one per row, made in one request. Its outcome rule: a definite refusal
// from the platform gives the inputs back for correction; no reply, a server failure or an
// unconfirming reply keeps the body, locked, for an identical retry. Every attempt of one dialog
// carries the same operation id. Held by shared pointer: a request keeps it alive until its reply
// is in.
class VariantFormState : public std::enable_shared_from_this<VariantFormState> {
public:
    static constexpr int MostRows = 50;
    static constexpr const char *Path = "/api/products/variants/";
    static const QString UncertainNote;

    // branches: the business's branch records; their id and name are read as text.
    explicit VariantFormState(const Json &branches, DescribeFunction describe = describeFunction());

    // ---- inputs --------------------------------------------------------------------------
    QString name;
    QString styleCode;
    QString sellingPrice;
    QString minimumPrice;
    QString buyingPrice = QStringLiteral("0");
    QString reorderLevel = QStringLiteral("0");
    QString taxRate = QStringLiteral("0");
    bool taxInclusive = true;
    bool bargainable = false;
    // The branch for opening stock; preset when the business has exactly one.
    std::optional<QString> branch;

    // [{"id", "name"}] as text, in list order.
    const Json &branches() const { return m_branches; }
    const QList<VariantRow> &rows() const { return m_rows; }
    VariantRow *row(int key);
    bool canAddRow() const { return !locked() && m_rows.size() < MostRows; }
    bool canRemoveRows() const { return !locked() && m_rows.size() > 1; }
    void addRow();
    void removeRow(int key);

    const QString &operationId() const { return m_operationId; }
    bool saving() const { return m_request->saving(); }
    bool holdsFrozen() const { return m_request->holdsFrozen(); }
    // Inputs are disabled while a request runs or a body waits for an identical retry.
    bool locked() const { return m_request->locked(); }
    const std::optional<Json> &frozenBody() const { return m_request->frozenBody(); }
    const QString &error() const { return m_error; }
    // "Saving…", "Retry same request" or "Create variations".
    QString confirmLabel() const;

    // One decimal input: the trimmed text read exactly, zero or more; refused with
    // label + " must be zero or greater.".
    static Decimal number(const QString &typed, const QString &label);
    // The request body from the inputs; throws an AppError in the user's words at the first
    // input it refuses.
    Json payload() const;

    // Sends the held body, or a new one from the inputs; true when the platform made the
    // variations. A press while a request runs does nothing.
    QCoro::Task<bool> save(std::shared_ptr<Api> api);

private:
    Json m_branches = Json::array();
    DescribeFunction m_describe;
    QList<VariantRow> m_rows;
    int m_nextKey = 0;
    QString m_operationId;
    std::shared_ptr<WriteRequest> m_request;
    QString m_error;
};
