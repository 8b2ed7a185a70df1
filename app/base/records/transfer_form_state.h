#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "base/util/json.h"
#include "base/util/compact_list.h"

// The stock transfer form without its widgets: two branches, product lines and the one
// operation id the form sends at every attempt, so the platform can tell a repeated create. Each
// attempt builds its body again from the lines as they stand (nothing is frozen); the serial
// units of tracked lines are chosen anew at every attempt.
class TransferFormState {
public:
    struct Line {
        std::optional<QString> product;
        QString quantity = QStringLiteral("1");
        // The chosen serial units of a serial-tracked product, set for one attempt.
        std::optional<QStringList> serials;
    };

    // products: every product; services and archived ones are left out here.
    TransferFormState(Json branches, const CompactList &products);

    const Json &branches() const { return m_branches; }
    const CompactList &products() const { return m_products; }
    const QString &operationId() const { return m_operationId; }
    std::optional<QString> source;
    std::optional<QString> destination;
    QList<Line> lines;

    void addLine();
    void removeLine(qsizetype index);

    // "Add at least two branches ..." or "Add products ...", when the form cannot open.
    std::optional<QString> cannotOpen() const;
    // The refusal of steps 1 to 3 of saving, in the user's words; nothing when the lines may go.
    std::optional<QString> refusal() const;
    std::optional<Json> product(const QString &id) const;
    static bool serialTracked(const Json &product);
    static QString productText(const Json &product);
    // The whole number of units of a serial-tracked line; throws the user's text otherwise.
    static int wholeUnits(const QString &quantity);

    // POST /api/transfers/ with operation_id, source, destination and the lines (quantities as
    // typed, serials only for serial-tracked products).
    Json body() const;

    bool saving = false;
    QString error;

private:
    Json m_branches;
    CompactList m_products;
    QString m_operationId;
};
