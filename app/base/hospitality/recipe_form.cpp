/*
 * Drafts a production recipe, blank or prefilled from an existing one, and posts it as a new
 * recipe. The constructor copies the editable fields, then load() fetches the catalogue and sifts
 * out what a recipe may not use. Edits change members that save() copies into a body builder,
 * which the write object calls with an id. The form can be destroyed while load() is suspended, so
 * members are touched only after a check that it still exists.
 */
#include "base/hospitality/recipe_form.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/desk_kit/confirmed_sender.h"

#include "base/hospitality/production_rules.h"
#include "base/net/api.h"
#include "base/session/business_list.h"
#include "base/util/compact_list_builder.h"
#include "base/util/describe.h"

namespace {

DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.confirm = QStringLiteral("Save new revision");
    texts.saving = QStringLiteral("Saving…");
    return texts;
}

}  // namespace

RecipeForm::RecipeForm(std::shared_ptr<Api> api, std::optional<Json> recipe, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_revising(recipe.has_value()),
      m_write(DeskWrite::create(WritePolicy::ReleaseOnDefiniteAnswer, texts()))
{
    // A blank recipe starts at a yield of "1". When revising, the fields below replace it, and
    // quantities stay text so they go back exactly as loaded. The old recipe's id is not copied:
    // the body gets the id that the write passes to the builder.
    yield = QStringLiteral("1");
    if (!recipe)
        return;
    name = json::textAt(*recipe, "name");
    yield = json::textAt(*recipe, "yield_quantity");
    m_output = json::textAt(*recipe, "output");
    for (const Json &ingredient : json::at(*recipe, "ingredients"))
        m_ingredients.append({json::textAt(ingredient, "product"), json::textAt(ingredient, "quantity")});
}

QString RecipeForm::title() const
{
    return m_revising ? QStringLiteral("Create new recipe revision") : QStringLiteral("New production recipe");
}

QCoro::Task<> RecipeForm::load()
{
    // Turns null when the form is destroyed, which can happen during either wait below; after each
    // one the coroutine ends without touching a member.
    QPointer<RecipeForm> self(this);
    try {
        QCoro::Task<CompactList> listing = businessList(RequestScope(m_api, nullptr, this), QStringLiteral("products"));
        const CompactList products = co_await std::move(listing);
        if (!self)
            co_return;
        // Sifted on a worker: a catalogue may hold a hundred thousand products.
        QFuture<CompactList> sifting = QtConcurrent::run([products] {
            // The worker reads its own copy of the listing and nothing of the form, so it can
            // finish after the form is gone.
            return CompactListBuilder::kept(products, [](const CompactRecord &product) {
                return product.text("item_kind") != QLatin1String("service") && !product.isTrue("archived");
            });
        });
        CompactList kept = co_await sifting;
        if (!self)
            co_return;
        m_products = std::move(kept);
        // A finished product that is no longer offered (archived since) must be chosen again.
        if (m_output && !m_products.find(*m_output))
            m_output.reset();
    } catch (...) {
        if (!self)
            co_return;
        // The product list is still empty after a failed fetch, so canSave() stays false even
        // though loading ends. error() shows this text only while the write has no error of its
        // own.
        m_loadError = describe(std::current_exception());
    }
    m_loading = false;
}

void RecipeForm::chooseOutput(const QString &product)
{
    m_output = product;
    tick(product, false);
}

bool RecipeForm::holds(const QString &product) const
{
    return std::any_of(m_ingredients.begin(), m_ingredients.end(),
                       [&](const Ingredient &ingredient) { return ingredient.product == product; });
}

// Ticking twice keeps one line. Unticking forgets the typed quantity: a material at "2.5" that is
// unticked and ticked again returns as the last line with "1".
void RecipeForm::tick(const QString &product, bool ticked)
{
    if (ticked && !holds(product))
        m_ingredients.append({product, QStringLiteral("1")});
    else if (!ticked)
        m_ingredients.removeIf([&](const Ingredient &ingredient) { return ingredient.product == product; });
}

// Stores the text as typed, without checking that it is a number; a product that is not ticked is
// left out without effect.
void RecipeForm::setQuantity(const QString &product, const QString &quantity)
{
    for (Ingredient &ingredient : m_ingredients) {
        if (ingredient.product == product)
            ingredient.quantity = quantity;
    }
}

QCoro::Task<bool> RecipeForm::save()
{
    QList<std::pair<QString, QString>> lines;
    for (const Ingredient &ingredient : m_ingredients)
        lines.append({ingredient.product, ingredient.quantity});
    // The builder owns copies, so edits made while the request runs do not reach it. A missing
    // finished product becomes an empty text, which recipeBody() refuses with its own message.
    const auto build = [name = name, output = m_output.value_or(QString()), yield = yield,
                        lines](const QString &id) { return production_rules::recipeBody(id, name, output, yield, lines); };
    auto awaited = m_write->submitRevisable(
        build, confirmedSender(m_api, "POST", QString::fromLatin1(production_rules::RecipesPath)));
    co_return co_await std::move(awaited);
}
