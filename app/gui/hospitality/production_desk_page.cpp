/*
 * Shows either the recipes or the completed batches as cards and turns clicks into calls on the
 * production desk or into dialogs. The desk holds the data; the page reads it in redraw(), which
 * runs once from the constructor and afterwards through the desk's changed hook. Clicks that start
 * asynchronous work go through run(), which lets the task finish on its own. A dialog that ends in
 * success makes the desk load again or take note of the recorded run, and a cancelled one changes
 * nothing.
 */
#include "gui/hospitality/production_desk_page.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/hospitality/production_desk.h"
#include "base/hospitality/production_rules.h"
#include "gui/hospitality/production_dialogs.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/document_output.h"
#include "gui/kit/flow_layout.h"

namespace {

const QString RecipesNotice = QStringLiteral(
    "A recipe defines the raw materials for one batch. Record production only after measuring the finished output.");
const QString BatchesNotice = QStringLiteral(
    "Completed batches keep their original ingredient costs. Producing stock does not record a sale or a cash payment.");

}  // namespace

ProductionDeskPage::ProductionDeskPage(const PageContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setAccessibleName(QStringLiteral("Recipes & production"));
    // The hooks keep a guarded pointer instead of this: one that is called after the page is
    // destroyed finds null, so changed does nothing and share passes a null page on, which
    // shareFrom() ignores.
    QPointer<ProductionDeskPage> self(this);
    ProductionDesk::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    hooks.share = [self](QByteArray pdf, QString name) {
        return hospitality_widgets::shareFrom(QPointer<QWidget>(self.data()), std::move(pdf), std::move(name));
    };
    // The changed hook leads to redraw(), which uses the tabs, buttons and list created below.
    // Nothing that makes the desk report a change may run before they exist; load() comes at the
    // very end.
    m_desk = new ProductionDesk(context.api, context.session, context.role, context.refreshSession, std::move(hooks), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    auto *header = new QWidget(this);
    auto *row = new FlowLayout(header, 8);
    auto *title = new QLabel(QStringLiteral("Recipes & production"), header);
    QFont large = title->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.7);
    title->setFont(large);
    title->setAccessibleName(title->text());
    row->addWidget(title);
    // A button group is exclusive by default, so checking one segment unchecks the other.
    auto *segments = new QButtonGroup(this);
    m_recipesTab = new QPushButton(QStringLiteral("Recipes"), header);
    m_batchesTab = new QPushButton(QStringLiteral("Completed batches"), header);
    for (QPushButton *segment : {m_recipesTab, m_batchesTab}) {
        segment->setAccessibleName(segment->text());
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setProperty(ThemeRole::ButtonVariant, "outlined");
        segments->addButton(segment);
        row->addWidget(segment);
    }
    // A click only tells the desk which list is wanted. The cards follow when the desk reports a
    // change and redraw() reads batchesTab().
    connect(m_recipesTab, &QPushButton::clicked, this, [this] { m_desk->showBatches(false); });
    connect(m_batchesTab, &QPushButton::clicked, this, [this] { m_desk->showBatches(true); });
    m_newRecipe = new QPushButton(QStringLiteral("New recipe"), header);
    m_newRecipe->setAccessibleName(m_newRecipe->text());
    m_newRecipe->setIcon(deskIcon(DeskIcon::Add, themeOf(this).scheme.onPrimary));
    m_newRecipe->setAutoDefault(false);
    // The role is tested once, when the page is built; recipeCard() makes the same test for the
    // revise action, so the two belong together.
    m_newRecipe->setVisible(context.role == QLatin1String("administrator"));
    connect(m_newRecipe, &QPushButton::clicked, this, [this] { run(recipe(std::nullopt)); });
    row->addWidget(m_newRecipe);
    m_refresh = hospitality_widgets::refreshButton(header);
    connect(m_refresh, &QToolButton::clicked, this, [this] { run(m_desk->load()); });
    row->addWidget(m_refresh);
    column->addWidget(header);

    m_list = new DeskListView(this);
    m_list->loadMoreButton()->setText(QStringLiteral("Load older batches"));
    m_list->loadMoreButton()->setAccessibleName(QStringLiteral("Load older batches"));
    connect(m_list, &DeskListView::loadMoreRequested, this, [this] { run(m_desk->olderBatches()); });
    column->addWidget(m_list, 1);
    // The first redraw() gives the tabs, notice and buttons a defined state before load() begins
    // to change the desk.
    redraw();
    run(m_desk->load());
}

void ProductionDeskPage::run(QCoro::Task<> task)
{
    hospitality_widgets::settle(std::move(task));
}

// Runs on every reported change, so the light state is set each time while the cards are rebuilt
// only when needed. If the desk merely turns busy with generation 4 already shown, the buttons
// change and the cards stay.
void ProductionDeskPage::redraw()
{
    const bool busy = m_desk->busy();
    const bool batches = m_desk->batchesTab();
    m_recipesTab->setChecked(!batches);
    m_batchesTab->setChecked(batches);
    m_newRecipe->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_list->setBusy(busy);
    const QString error = m_desk->error();
    // An empty error text means no error and is passed to the list as no value at all.
    m_list->setError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    m_list->setNotices({batches ? BatchesNotice : RecipesNotice});
    m_list->setLoadMore(batches && m_desk->hasOlder(), !busy);
    // Either difference is enough: switching the tab needs other cards even if the generation is
    // the same.
    if (m_shownGeneration != m_desk->generation() || m_shownBatches != batches) {
        m_shownGeneration = m_desk->generation();
        m_shownBatches = batches;
        // Must be cleared before the cards are built, because recipeCard() appends to it. On the
        // batches tab it stays empty, as runCard() registers no button.
        m_busyButtons.clear();
        QList<QWidget *> cards;
        if (batches) {
            for (const Json &entry : m_desk->runs())
                cards.append(runCard(entry));
        } else {
            for (const Json &entry : m_desk->recipes())
                cards.append(recipeCard(entry));
        }
        m_list->setCards(cards);
    }
    // Comes after the rebuild so that new buttons also get the present busy state. The guarded
    // pointers skip buttons that were deleted along with their card.
    for (const QPointer<QPushButton> &button : std::as_const(m_busyButtons)) {
        if (button)
            button->setEnabled(!busy);
    }
}

// The click handlers keep their own copy of the entry, because the reference points into the
// desk's list, which a later load may replace while the card is still shown.
QWidget *ProductionDeskPage::recipeCard(const Json &entry)
{
    auto *card = new DeskCard(json::textAt(entry, "name"));
    card->addLine(production_rules::recipeLine(entry), DeskCard::Tone::Muted);
    for (const QString &line : production_rules::ingredientLines(entry))
        card->addLine(line);
    QPushButton *produceButton = card->addAction(QStringLiteral("Record production"), "outlined");
    produceButton->setIcon(deskIcon(DeskIcon::Factory, themeOf(this).scheme.primary));
    connect(produceButton, &QPushButton::clicked, this, [this, entry] { run(produce(entry)); });
    m_busyButtons.append(produceButton);
    if (m_context.role == QLatin1String("administrator"))
        connect(card->addAction(QStringLiteral("Create revised recipe"), "text"), &QPushButton::clicked, this,
                [this, entry] { run(recipe(entry)); });
    return card;
}

QWidget *ProductionDeskPage::runCard(const Json &entry)
{
    auto *card = new DeskCard(json::textAt(entry, "output_name"));
    card->addLine(production_rules::runReference(entry), DeskCard::Tone::Muted);
    card->addLine(production_rules::runQuantities(entry));
    card->addLine(production_rules::runCosts(entry));
    // The totals line starts from the label's own font and changes only the weight, so size and
    // family stay those of the card.
    QLabel *totals = card->addLine(production_rules::runTotals(entry));
    QFont bold = totals->font();
    bold.setBold(true);
    totals->setFont(bold);
    const QString batch = production_rules::runBatch(entry);
    // A run without batch details gets no line rather than an empty one.
    if (!batch.isEmpty())
        card->addLine(batch);
    QPushButton *pdf = card->addAction(QStringLiteral("Production record PDF"), "outlined");
    pdf->setIcon(deskIcon(DeskIcon::Pdf, themeOf(this).scheme.primary));
    connect(pdf, &QPushButton::clicked, this, [this, entry] { run(m_desk->document(entry)); });
    return card;
}

// Without a record the dialog starts a new recipe; with one it revises that recipe. The task is
// suspended for as long as the dialog is open.
QCoro::Task<> ProductionDeskPage::recipe(std::optional<Json> recipe)
{
    QPointer<ProductionDeskPage> self(this);
    QCoro::Task<bool> saving = openRecipeDialog(this, m_context.api, std::move(recipe));
    const bool saved = co_await std::move(saving);
    // The page may have been destroyed while the dialog was open, so self is tested before m_desk
    // is reached through this. A member read ahead of that test would touch freed memory.
    if (self && saved) {
        auto awaited2 = m_desk->load();
        co_await std::move(awaited2);
    }
}

// Works as recipe() does, with the same guard after the wait, but success is reported through
// recorded() instead of a plain load().
QCoro::Task<> ProductionDeskPage::produce(Json recipe)
{
    QPointer<ProductionDeskPage> self(this);
    QCoro::Task<bool> recording = openProductionRunDialog(this, m_context.api, std::move(recipe));
    const bool recorded = co_await std::move(recording);
    // A cancelled dialog neither refreshes the Session nor reloads the desk.
    if (self && recorded) {
        auto awaited3 = m_desk->recorded();
        co_await std::move(awaited3);
    }
}
