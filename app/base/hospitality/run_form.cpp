/*
 * Collects the figures of a finished production run and posts them with its recipe. The
 * constructor takes the starting quantity from the recipe, and load() finds the branches where the
 * user may record production. setMultiplier() keeps the finished quantity in step until it is
 * typed over. save() takes a snapshot of the inputs, from which runBody() makes the request when
 * the write object asks for it.
 */
#include "base/hospitality/run_form.h"

#include <QPointer>

#include "base/desk_kit/confirmed_sender.h"

#include "base/hospitality/production_rules.h"
#include "base/net/api.h"
#include "base/session/branch_access.h"
#include "base/util/describe.h"

namespace {

DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.confirm = QStringLiteral("Record completed production");
    texts.saving = QStringLiteral("Recording…");
    return texts;
}

}  // namespace

RunForm::RunForm(std::shared_ptr<Api> api, Json recipe, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_recipe(std::move(recipe)),
      m_write(DeskWrite::create(WritePolicy::ReleaseOnDefiniteAnswer, texts()))
{
    // Fits the initial multiplier of "1": one batch gives exactly the recipe's yield.
    actual = json::textAt(m_recipe, "yield_quantity");
}

QString RunForm::title() const
{
    return QStringLiteral("Produce ") + json::textAt(m_recipe, "output_name");
}

QString RunForm::recipeLine() const
{
    return json::textAt(m_recipe, "name") + QStringLiteral(" · Revision ") + json::textAt(m_recipe, "revision");
}

// Only a JSON true counts; null or the text "true" reads as not tracked.
bool RunForm::batchTracked() const
{
    return json::at(m_recipe, "batch_tracking") == Json(true);
}

QCoro::Task<> RunForm::load()
{
    QPointer<RunForm> self(this);
    try {
        QCoro::Task<Json> workspaceTask = m_api->get(QStringLiteral("/api/industry/workspace/"));
        const BranchAccess access = BranchAccess::fromWorkspace(co_await std::move(workspaceTask));
        QCoro::Task<Json> branchesTask = m_api->list(QStringLiteral("/api/branches/"));
        const Json branches = co_await std::move(branchesTask);
        if (!self)
            co_return;
        for (const Json &branch : branches) {
            if (access.allows(json::at(branch, "id"), QString::fromLatin1(production_rules::Module)))
                m_branches.push_back(branch);
        }
        // A single permitted branch is chosen without asking. With several, or none, the choice
        // stays open and runBody() refuses a run without a branch.
        if (m_branches.size() == 1)
            m_branch = json::textAt(m_branches.at(0), "id");
    } catch (...) {
        if (!self)
            co_return;
        m_loadError = describe(std::current_exception());
    }
    m_loading = false;
}

// The text is kept even when it is not a number. With a yield of 12, "1.5" sets the finished
// quantity to "18", and going on to "1.5x" leaves that "18" alone. A valid multiplier overwrites a
// quantity typed by hand, so the measured figure has to be entered last.
void RunForm::setMultiplier(const QString &text)
{
    m_multiplier = text;
    if (const std::optional<QString> planned =
            production_rules::plannedQuantity(json::textAt(m_recipe, "yield_quantity"), text))
        actual = *planned;
}

QString RunForm::expiryLabel() const
{
    return expiry ? QStringLiteral("Expiry ") + expiry->toString(Qt::ISODate)
                  : QStringLiteral("Optional finished-product expiry");
}

QDate RunForm::earliestExpiry(const QDate &today)
{
    return today.addDays(-1);
}

// Counts days, not years, so the limit falls slightly short of ten calendar years because of leap
// days.
QDate RunForm::latestExpiry(const QDate &today)
{
    return today.addDays(3650);
}

QCoro::Task<bool> RunForm::save()
{
    // Copied before the request starts, so later typing does not change what the builder reads. An
    // unset branch becomes an empty text for runBody() to refuse.
    const production_rules::RunInputs inputs{m_branch.value_or(QString()), m_multiplier, actual, additional, notes,
                                             batch, expiry};
    const auto build = [recipe = m_recipe, inputs](const QString &id) {
        return production_rules::runBody(id, recipe, inputs);
    };
    auto awaited = m_write->submitRevisable(
        build, confirmedSender(m_api, "POST", QString::fromLatin1(production_rules::RunsPath)));
    co_return co_await std::move(awaited);
}
