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

// The delivery dispatch desk without its widgets: delivery orders page by page with the branch
// rules read after each page, the actions an order offers by status and role, the action
// requests and the dispatch note.
class DistributionDesk : public DeskModel {
    Q_OBJECT
public:
    // One delivery action as its button names it and the platform's path names it.
    struct Action {
        QString label;
        QString name;  // "dispatch", "reassign", "deliver", "fail", "receive-return", "cancel"
        bool filled = false;
    };

    static constexpr const char *EmptyText =
        "No deliveries found. A supervisor can prepare a recorded goods sale for delivery.";
    static constexpr const char *CustodyText =
        "Confirm physical custody at the branch. Stock is restored only by an "
        "authorised sale refund, when appropriate.";
    static constexpr const char *RetryLine = "Retry preserves this request. Close and reopen to edit.";

    explicit DistributionDesk(Inputs inputs, QObject *parent = nullptr);

    bool busy() const { return list().busy(); }
    const Json &records() const { return list().records(); }
    const std::optional<QString> &error() const { return list().error(); }
    bool hasMore() const { return list().next().has_value(); }
    bool canPrepare() const { return role() != QLatin1String("employee"); }

    static QString firstPage(const QString &search);
    void setSearch(const QString &text) { m_search = text; }
    QCoro::Task<> load(bool more = false);

    // The card's buttons after "Dispatch note PDF", in order.
    QList<Action> actions(const Json &order) const;
    QString cardTitle(const Json &order) const;
    QStringList cardLines(const Json &order) const;

    // The form of an action: its title ("receive return"), its note's label and its path.
    static QString actionTitle(const QString &name);
    static QString noteLabel(const QString &name);
    static QString actionPath(const Json &order, const QString &name);
    // {"operation_id", "revision", "reason"} and "assigned_to" only when a member of staff was
    // chosen. Never refused here: the platform decides.
    static Json actionBody(const QString &operationId, const Json &order, const QString &note,
                           const std::optional<QString> &staff);
    static QString staffOptionsPath(const QString &branch);

    static QString documentPath(const Json &order);
    static QString documentName(const Json &order);

private:
    QString m_search;
};
