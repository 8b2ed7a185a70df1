#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// The tables and kitchen desk of the platform, under /api/industry/dining/:
// - orders/ (GET, ?status= for one status, else the active ones; POST a new order once per id),
//   each order with the statuses the caller may move it to ("allowed_states");
// - orders/<id>/ (GET; POST {revision, status, reason} moves it on), orders/<id>/move-table/,
//   /reassign/, /discard/ and /release-unused/ (once per operation_id), orders/<id>/ticket/ (PDF);
// - tables/ and modifier-groups/ (GET, POST a new one once per id, PUT on the collection naming
//   the record by the id in the body); modifier-groups/ leaves inactive groups out unless
//   ?all=true;
// - waiters/?branch= and report/?download=pdf.
// Orders are paid at the till: a new sale naming "dining_order" lowers what is unpaid
// (dining_billing.h), however the sale reaches the platform.
class DiningEndpoints {
public:
    static constexpr const char *Orders = "dining_orders";
    static constexpr const char *Tables = "dining_tables";
    static constexpr const char *Groups = "dining_modifier_groups";
    static constexpr const char *Waiters = "dining_waiters";

    explicit DiningEndpoints(DeskContext desk);

    // Adds the routes and the settling of sales that bill an order.
    void install();

    // The statuses an order of this status may be moved to by a user of the role.
    static QStringList allowedStates(const QString &status, const QString &role);

private:
    HttpReply listOrders(const HttpRequest &request);
    HttpReply getOrder(const HttpRequest &request);
    HttpReply createOrder(const HttpRequest &request);
    // A change of the order of the path, from its current revision, by the one-step actions.
    HttpReply changeOrder(const HttpRequest &request,
                          const std::function<void(Json &order, const Json &body, const RequestScope &scope)> &change);
    HttpReply changeStatus(const HttpRequest &request);
    HttpReply moveTable(const HttpRequest &request);
    HttpReply reassign(const HttpRequest &request);
    HttpReply closeRemainder(const HttpRequest &request, bool releaseOnly);
    HttpReply ticket(const HttpRequest &request);
    HttpReply listTables(const HttpRequest &request);
    HttpReply createTable(const HttpRequest &request);
    HttpReply updateTable(const HttpRequest &request);
    HttpReply listGroups(const HttpRequest &request);
    HttpReply saveGroup(const HttpRequest &request, bool existing);
    HttpReply listWaiters(const HttpRequest &request);
    HttpReply report(const HttpRequest &request);

    // The order as the caller sees it: its allowed statuses filled in for the caller's role.
    Json shown(Json order, const QString &role) const;
    Json shownTable(Json table, const QString &business) const;
    // The order of the path, in a branch that runs the desk, for a change.
    Json orderForChange(const QString &business, const HttpRequest &request) const;
    Json orderLines(const QString &business, const Json &body, Json &errors) const;
    Json checkedGroup(const QString &business, const Json &body, Json &errors) const;
    bool runsDesk(const QString &business, const QString &branch) const;

    DeskContext m_desk;
};
