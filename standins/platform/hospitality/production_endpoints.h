#pragma once

#include <QString>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "platform/rentals/desk_context.h"

// The production desk of the platform, under /api/industry/production/:
// - recipes/ (GET, paged; POST a recipe once per id, numbered as the next revision of the
//   recipes for its finished product);
// - runs/ (GET, newest first, paged; POST a completed run once per id: its ingredients leave the
//   branch's stock and the finished quantity joins it in one step, costed from the ingredients'
//   cost prices plus the additional direct costs), runs/<id>/document/ (PDF).
class ProductionEndpoints {
public:
    static constexpr const char *Recipes = "production_recipes";
    static constexpr const char *Runs = "production_runs";

    explicit ProductionEndpoints(DeskContext desk);

    void install();

    // Records a run (checked as the endpoint checks it) and moves the stock. Throws HttpError
    // with the refusal. createdAt is the run's time (ISO-8601, microseconds allowed).
    static Json record(RecordStore &records, const HireAgreements::BranchRuns &branchRuns, const QString &business,
                       const Json &body, const QString &createdAt);

private:
    HttpReply listRecipes(const HttpRequest &request);
    HttpReply createRecipe(const HttpRequest &request);
    HttpReply listRuns(const HttpRequest &request);
    HttpReply createRun(const HttpRequest &request);
    HttpReply document(const HttpRequest &request);

    DeskContext m_desk;
};
