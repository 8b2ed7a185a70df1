#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_model.h"
#include "base/session/branch_access.h"
#include "base/util/json.h"

class Api;
class Session;

// The quotations desk without its widgets: the list of customer quotations page by page (search
// text and "Active only"), the branch rules read with every page, the card actions each
// quotation offers, the acceptance and cancellation bodies, the PDF and the hand-over map that
// converts an accepted quotation at the till.
class QuotationDesk : public DeskModel {
    Q_OBJECT
public:
    struct CardActions {
        bool pdf = true;
        bool accept = false;
        bool convert = false;
        bool cancel = false;
    };

    static constexpr const char *StateExplanation =
        "Record how the customer approved this price, or why it is "
        "cancelled. This does not collect money or reserve stock.";
    static constexpr const char *EmptyNoteText = "Enter the approval or cancellation note.";
    static constexpr const char *RetryLine = "Retry preserves this request; close and reopen to change it.";

    explicit QuotationDesk(Inputs inputs, QObject *parent = nullptr);

    bool busy() const { return list().busy(); }
    const Json &records() const { return list().records(); }
    const std::optional<QString> &error() const { return list().error(); }
    bool hasMore() const { return list().next().has_value(); }
    bool activeOnly() const { return m_activeOnly; }

    // "/api/industry/quotations/?q=<term>" and "&active=true" while only active ones are shown.
    static QString firstPage(const QString &search, bool activeOnly);

    // The first page (more: the next one), then the workspace map; the search text is the
    // field's, trimmed here.
    QCoro::Task<> load(bool more = false);
    void setSearch(const QString &text) { m_search = text; }
    // The chip: the flag changes, then the first page loads.
    QCoro::Task<> setActiveOnly(bool activeOnly);

    CardActions actions(const Json &quotation) const;
    QString cardTitle(const Json &quotation) const;
    QStringList cardLines(const Json &quotation) const;

    // The body of an acceptance ("accepted") or a cancellation ("cancelled").
    static Json stateBody(const QString &operationId, const Json &quotation, const QString &status,
                          const QString &note);
    static QString statePath(const Json &quotation);
    static QString stateTitle(const QString &status);
    // A copy of the listed quotation with "_kind": "quotation" and nothing else changed.
    static Json handOverMap(const Json &quotation);
    static QString documentPath(const Json &quotation);
    static QString documentName(const Json &quotation);

private:
    QString m_search;
    bool m_activeOnly = true;
};
