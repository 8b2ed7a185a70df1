#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

#include "base/util/json.h"

// The production desk's numbers, texts and request bodies, widget-free.

// A cost figure of a run with exactly `places` decimals, rounded half away from zero, with no
// sign when it rounds to zero (-0.001 gives "0.00"); a value that is not a number comes back as
// its text.
QString productionNumber(const Json &value, int places = 2);

namespace production_rules {

inline constexpr const char *Module = "production";
inline constexpr const char *RecipesPath = "/api/industry/production/recipes/";
inline constexpr const char *RunsPath = "/api/industry/production/runs/";

// The finished quantity a multiplier gives: yield x multiplier written plainly (12 x 1.5 = "18"),
// or nothing when either is not a number, so the typed quantity is left alone.
std::optional<QString> plannedQuantity(const QString &yield, const QString &multiplier);

// The recipe card's lines.
QString recipeLine(const Json &recipe);
QStringList ingredientLines(const Json &recipe);

// The run card's lines, the batch line empty when the run has no batch.
QString runReference(const Json &run);
QString runQuantities(const Json &run);
QString runCosts(const Json &run);
QString runTotals(const Json &run);
QString runBatch(const Json &run);

// A recipe: its id, name, finished product, yield and ingredient lines (product id, typed
// quantity) in order. Throws FormatError "Choose a finished product and at least one raw
// material." without either.
Json recipeBody(const QString &id, const QString &name, const QString &output, const QString &yield,
                const QList<std::pair<QString, QString>> &ingredients);

// A run. Throws FormatError "Choose the production branch." without a branch.
struct RunInputs {
    QString branch;
    QString scale;
    QString output;
    QString additional;
    QString notes;
    QString batch;
    std::optional<QDate> expiry;
};
Json runBody(const QString &id, const Json &recipe, const RunInputs &inputs);

}  // namespace production_rules
