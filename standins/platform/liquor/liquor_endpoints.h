#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/account_store.h"
#include "platform/management/management_context.h"
#include "platform/management/sale_facts.h"
#include "platform/rentals/desk_context.h"

// The wines and spirits desk's paths under /api/industry/liquor/:
// - GET items/, packs/ (every member), counts/[?branch=] (newest first; the expected balances
//   hidden while counting and from employees), lots/?branch= (the branch's batches with stock),
//   summary/?branch= (not employees: today's figures, the week's trend, losses, reorder and
//   shift control, from the branch's sales, stock and shifts), GET|POST policy/[?branch=];
// - POST items/, packs/, policy/, start-count/, approve-count/, cancel-count/ (administrators),
//   receive/, loss/ (not employees), counts/<id>/enter/ (the counter, or a manager).
// Every write carries its client key "id" and is done once; refusals are 400 field texts.
class LiquorEndpoints {
public:
    LiquorEndpoints(DeskContext desks, const AccountStore &accounts);

    void install();

    // What the till reads before an age-restricted sale: the branch's policy (age check and
    // minimum age; without one, a check whenever restricted products exist, at 18) and the
    // products it covers (drinks marked alcoholic and products marked age_restricted).
    static Json checkoutPolicy(const RecordStore &records, const QString &business, const QString &branch);

private:
    HttpReply list(const HttpRequest &request, const char *kind);
    HttpReply counts(const HttpRequest &request);
    HttpReply lots(const HttpRequest &request);
    HttpReply summary(const HttpRequest &request);
    HttpReply policy(const HttpRequest &request);
    HttpReply write(const HttpRequest &request, const QString &action);
    HttpReply enter(const HttpRequest &request);

    Json stockFigures(const QString &business, const QString &branch, const QDate &today) const;
    Json shiftFigures(const QString &business, const QString &branch) const;

    ManagementContext m_context;
    SaleFacts m_facts;
};
