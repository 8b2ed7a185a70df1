/*
 * Implements the dialog that edits a recipe and the one that records a production run. Each dialog
 * shares a form object that holds the entered values: the widgets write the user's edits into it,
 * and submitting calls its save(). The constructors build all fixed widgets first and then start
 * the form's load in a coroutine of its own; loaded() fills in what depends on the loaded data.
 * The two open functions create a dialog, wait for it to end and return true only if it was
 * accepted.
 */
#include "gui/hospitality/production_dialogs.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/hospitality/recipe_form.h"
#include "base/hospitality/run_form.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_icons.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"

namespace {

constexpr int NotesLimit = 1000;

// A range from 0 to 0 makes Qt show a moving busy bar instead of a percentage.
QWidget *spinner(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("Loading"));
    return bar;
}

// A product "Flour" with unit "kg" reads "Flour (kg)". Both pickers of the recipe dialog use this
// label.
QString outputLabel(const Json &product)
{
    return json::textAt(product, "name") + QStringLiteral(" (") + json::textAt(product, "unit") + QLatin1Char(')');
}

}  // namespace

// --- recipe ---------------------------------------------------------------------------------

RecipeDialog::RecipeDialog(QWidget *context, std::shared_ptr<RecipeForm> form)
    : DeskWriteDialog(context, form->title(), form->write(), 550), m_form(std::move(form))
{
    closeButton()->setText(QStringLiteral("Cancel"));
    closeButton()->setAccessibleName(QStringLiteral("Cancel"));
    // The bar is visible until loaded() hides it and shows m_content, which is hidden further
    // down.
    m_loading = spinner(this);
    fields()->addWidget(m_loading);
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(hospitality_widgets::text(
        QStringLiteral("Quantities use each product’s base stock unit. Revised recipes do not change completed "
                       "production batches."),
        m_content));
    m_name = hospitality_widgets::field(column, QStringLiteral("Recipe name"), m_form->name, 160, m_content);
    // textEdited reports typing only, not setText(), so values that the program puts into a field
    // are not written back to the form.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->name = text; });
    m_output = new SearchableRecordPicker(
        QStringLiteral("Finished stock product"), m_form->output(), CompactList(), outputLabel,
        [this](const QString &id) {
            // The form takes the choice first, so rebuildQuantities() draws the rows from the form
            // as it stands afterwards.
            m_form->chooseOutput(id);
            m_output->setValue(id);
            rebuildQuantities();
        },
        m_content);
    column->addWidget(m_output);
    m_yield = hospitality_widgets::field(column, QStringLiteral("Expected finished quantity per batch"), m_form->yield, 0,
                                         m_content);
    m_yield->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_yield, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->yield = text; });
    // The raw materials: each chosen one with its quantity, and a searched field that adds one
    // (a catalogue may hold a hundred thousand goods).
    auto *materialsLabel = new QLabel(QStringLiteral("Raw materials"), m_content);
    column->addWidget(materialsLabel);
    m_materials = new QWidget(m_content);
    m_materials->setAccessibleName(QStringLiteral("Raw materials"));
    m_quantities = new QVBoxLayout(m_materials);
    m_quantities->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_materials);
    // No value is set on this picker, neither here nor in addMaterial(): the chosen materials are
    // listed in the rows above it.
    m_addMaterial = new SearchableRecordPicker(QStringLiteral("Add raw material"), std::nullopt, CompactList(), outputLabel,
                                               [this](const QString &id) { addMaterial(id); }, m_content);
    column->addWidget(m_addMaterial);
    m_content->hide();
    fields()->addWidget(m_content);
    // The material rows come and go, so the container that holds them is registered instead of the
    // rows. The casts give the braced list one element type, without which the loop would not
    // compile.
    for (QWidget *input : {static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_output),
                           static_cast<QWidget *>(m_yield), static_cast<QWidget *>(m_materials),
                           static_cast<QWidget *>(m_addMaterial)})
        addLockable(input);
    setCanSubmit([this] { return m_form->canSave(); });
    // The submit function holds its own share of the form and needs no pointer to the dialog.
    setSubmit([form = m_form] { return form->save(); });
    redraw();
    // The lambda captures nothing on purpose of lifetime: it is a temporary that is gone after
    // this statement, and captures would go with it while the coroutine is still suspended.
    // Parameters are kept in the coroutine itself. The shared pointer keeps the form alive through
    // the load, and the guarded one tells whether the dialog is still there.
    [](QPointer<RecipeDialog> dialog, std::shared_ptr<RecipeForm> form) -> QCoro::Task<> {
        auto awaited = form->load();
        co_await std::move(awaited);
        if (dialog)
            dialog->loaded();
    }(this, m_form);
}

// Runs once the form's load has ended, with or without an error. A load error is copied into the
// write state that the dialog was constructed with, and the content is shown in both cases.
void RecipeDialog::loaded()
{
    if (!m_form->error().isEmpty())
        m_form->write()->setError(m_form->error());
    m_loading->hide();
    m_content->show();
    // The pickers were created with empty lists. The records go in before the value, so that the
    // chosen id can be matched to a product, and the rows below also look up their names and units
    // in products().
    m_output->setRecords(m_form->products());
    m_output->setValue(m_form->output());
    m_addMaterial->setRecords(m_form->products());
    rebuildQuantities();
    redraw();
}

// Adds one raw material and moves the focus to its quantity. With "p1" as the finished product,
// choosing "p1" sets the message and stops; choosing "p2" next removes the message and adds the
// row.
void RecipeDialog::addMaterial(const QString &product)
{
    static const QString OwnMaterial = QStringLiteral("The finished product cannot be one of its own raw materials.");
    const bool own = m_form->output() && product == *m_form->output();
    // The error is touched only if this choice is refused or the standing error is this very
    // message. Any other error, such as one from loading, stays in place.
    if (own || m_form->write()->error() == OwnMaterial) {
        m_form->write()->setError(own ? std::optional(OwnMaterial) : std::nullopt);
        redraw();
    }
    if (own)
        return;
    m_form->tick(product, true);
    rebuildQuantities();
    // The lookup has to follow the rebuild, which replaces every field. value() gives null for a
    // product that got no row, and the focus then stays where it is.
    if (QLineEdit *field = m_quantityFields.value(product)) {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    }
}

// Replaces all rows by new ones made from the form's ingredients. Typed quantities survive because
// each keystroke has already been stored in the form and is read back as the initial text.
void RecipeDialog::rebuildQuantities()
{
    // Deletion is deferred because this may run from the click of a Remove button that sits in one
    // of these rows; deleting it at once would destroy the button while it is still sending its
    // signal.
    for (QWidget *row : std::as_const(m_materialRows))
        row->deleteLater();
    // The lists are emptied right away, so no lookup returns a widget that is waiting to be
    // deleted.
    m_materialRows.clear();
    m_quantityFields.clear();
    m_removeButtons.clear();
    for (const RecipeForm::Ingredient &ingredient : m_form->ingredients()) {
        const std::optional<CompactRecord> product = m_form->products().find(ingredient.product);
        const QString unit = product ? product->text("unit") : QString();
        // An ingredient of the revised recipe whose product is no longer offered has no row and
        // stays in the recipe as it was.
        if (unit.isEmpty())
            continue;
        const QString name = product->text("name");
        auto *row = new QWidget(m_materials);
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 4);
        // For "Flour" in "kg" the caption reads "Flour · quantity in kg".
        QLineEdit *field = hospitality_widgets::field(rowColumn, name + QStringLiteral(" · quantity in ") + unit,
                                                      ingredient.quantity, 0, row);
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The handlers need a copy of the id: the loop's reference points into the form's
        // ingredients, which tick() may change.
        const QString id = ingredient.product;
        connect(field, &QLineEdit::textEdited, this, [this, id](const QString &text) { m_form->setQuantity(id, text); });
        auto *remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setAccessibleName(QStringLiteral("Remove ") + name);
        remove->setProperty(ThemeRole::ButtonVariant, "text");
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, [this, id] {
            m_form->tick(id, false);
            rebuildQuantities();
            // The button that was clicked goes away with its row, so the focus is given to a
            // widget that stays.
            m_addMaterial->setFocus(Qt::OtherFocusReason);
        });
        rowColumn->addWidget(remove, 0, Qt::AlignLeft);
        m_quantities->addWidget(row);
        m_materialRows.append(row);
        m_quantityFields.insert(id, field);
        m_removeButtons.insert(id, remove);
    }
}

// Null if the product has no row. The pointer holds until the next rebuildQuantities(), so look it
// up again after adding or removing a material; the same goes for removeButton().
QLineEdit *RecipeDialog::quantityField(const QString &product) const
{
    return m_quantityFields.value(product);
}

QPushButton *RecipeDialog::removeButton(const QString &product) const
{
    return m_removeButtons.value(product);
}

// --- production run -------------------------------------------------------------------------

ProductionRunDialog::ProductionRunDialog(QWidget *context, std::shared_ptr<RunForm> form)
    : DeskWriteDialog(context, form->title(), form->write(), 520), m_form(std::move(form))
{
    closeButton()->setText(QStringLiteral("Cancel"));
    closeButton()->setAccessibleName(QStringLiteral("Cancel"));
    m_loading = spinner(this);
    fields()->addWidget(m_loading);
    // Hidden at first, because whether there are branches is known only after the load; loaded()
    // decides.
    m_noBranch = hospitality_widgets::text(QString::fromLatin1(RunForm::NoBranch), this);
    m_noBranch->hide();
    fields()->addWidget(m_noBranch);
    addText(m_form->recipeLine());
    addText(QStringLiteral("Confirm the actual finished quantity. Ingredients will be deducted and finished stock added "
                           "together. Additional direct costs are allocated into stock, not recorded as a cash payment "
                           "or operating expense."));
    // The list starts empty and is filled in loaded().
    m_branch = hospitality_widgets::choice(fields(), QStringLiteral("Production branch"), Json::array(), std::nullopt, this);
    // activated reports the user's own choice only, so filling the box and setting its index in
    // loaded() does not call chooseBranch().
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        m_form->chooseBranch(index < 0 ? std::nullopt : std::optional<QString>(m_branch->itemData(index).toString()));
    });
    m_multiplier = hospitality_widgets::field(fields(), QStringLiteral("Recipe batch multiplier"), m_form->multiplier(), 0, this);
    m_multiplier->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_actual = hospitality_widgets::field(
        fields(), QStringLiteral("Actual finished quantity (") + json::textAt(m_form->recipe(), "output_unit") + QLatin1Char(')'),
        m_form->actual, 0, this);
    m_actual->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // After a new multiplier the quantity field is set to whatever the form then holds in actual.
    // setText() does not emit textEdited, so the handler below is not triggered by it.
    connect(m_multiplier, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_form->setMultiplier(text);
        m_actual->setText(m_form->actual);
    });
    connect(m_actual, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->actual = text; });
    m_additional = hospitality_widgets::field(fields(), QStringLiteral("Additional direct production cost"),
                                              m_form->additional, 0, this);
    m_additional->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_additional, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->additional = text; });
    QList<QWidget *> lockable = {m_branch, m_multiplier, m_actual, m_additional};
    // Batch number and expiry exist only for a batch-tracked product. Code outside this block must
    // not assume that these widgets were made, as showExpiry() shows.
    if (m_form->batchTracked()) {
        m_batch = hospitality_widgets::field(fields(), QStringLiteral("Finished-product batch number"), QString(), 100, this);
        connect(m_batch, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->batch = text; });
        m_expiry = new QPushButton(this);
        m_expiry->setIcon(deskIcon(DeskIcon::Calendar, themeOf(this).scheme.primary));
        m_expiry->setProperty(ThemeRole::ButtonVariant, "outlined");
        m_expiry->setAutoDefault(false);
        fields()->addWidget(m_expiry, 0, Qt::AlignLeft);
        m_clearExpiry = new QPushButton(QStringLiteral("Clear expiry date"), this);
        m_clearExpiry->setAccessibleName(m_clearExpiry->text());
        m_clearExpiry->setProperty(ThemeRole::ButtonVariant, "text");
        m_clearExpiry->setAutoDefault(false);
        fields()->addWidget(m_clearExpiry, 0, Qt::AlignLeft);
        connect(m_clearExpiry, &QPushButton::clicked, this, [this] {
            m_form->expiry.reset();
            showExpiry();
        });
        connect(m_expiry, &QPushButton::clicked, this, [this] {
            // The same pattern as for loading: a lambda without captures, whose parameters live on
            // in the coroutine while the date picker is open.
            [](QPointer<ProductionRunDialog> dialog, std::shared_ptr<RunForm> form) -> QCoro::Task<> {
                const QDate today = QDate::currentDate();
                // Both limits and the fallback come from one reading of today's date, so they
                // agree even around midnight. The picker opens at the date already chosen, or at
                // today if there is none.
                QCoro::Task<std::optional<QDate>> picking =
                    pickDate(dialog, RunForm::earliestExpiry(today), RunForm::latestExpiry(today), form->expiry.value_or(today));
                const std::optional<QDate> picked = co_await std::move(picking);
                // A cancelled picker leaves the earlier date as it was; clearing it is the other
                // button's task.
                if (!dialog || !picked)
                    co_return;
                form->expiry = picked;
                dialog->showExpiry();
            }(this, m_form);
        });
        lockable << m_batch << m_expiry << m_clearExpiry;
    }
    auto *notesLabel = new QLabel(QStringLiteral("Production notes / yield explanation"), this);
    m_notes = new QPlainTextEdit(this);
    m_notes->setAccessibleName(notesLabel->text());
    // Room for three lines plus 14 pixels: with a line spacing of 17 the height is 65.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 14);
    notesLabel->setBuddy(m_notes);
    // Keeps the notes within the limit, since QPlainTextEdit has no maximum length of its own.
    // Pasting 1200 characters into an empty field leaves the first 1000 in both the field and the
    // form.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_notes->toPlainText();
        if (text.size() > NotesLimit) {
            text.truncate(NotesLimit);
            // setPlainText() emits textChanged too; the blocker stops this handler from calling
            // itself. It also puts the cursor at the start, so the cursor is moved back to the end
            // for further typing.
            const QSignalBlocker quiet(m_notes);
            m_notes->setPlainText(text);
            m_notes->moveCursor(QTextCursor::End);
        }
        m_form->notes = text;
    });
    fields()->addWidget(notesLabel);
    fields()->addWidget(m_notes);
    lockable << m_notes;
    for (QWidget *input : lockable)
        addLockable(input);
    setCanSubmit([this] { return !m_form->loading(); });
    setSubmit([form = m_form] { return form->save(); });
    showExpiry();
    redraw();
    // Started last, when every widget that loaded() uses exists, because a QCoro task runs at once
    // up to its first real wait.
    [](QPointer<ProductionRunDialog> dialog, std::shared_ptr<RunForm> form) -> QCoro::Task<> {
        auto awaited2 = form->load();
        co_await std::move(awaited2);
        if (dialog)
            dialog->loaded();
    }(this, m_form);
}

void ProductionRunDialog::loaded()
{
    if (!m_form->error().isEmpty())
        m_form->write()->setError(m_form->error());
    m_loading->hide();
    m_noBranch->setVisible(m_form->branches().empty());
    // The first added item becomes the current one by itself. The index set after the loop
    // corrects that: it picks the form's branch, or -1 for no choice if the form has none or its
    // id is not listed.
    for (const Json &branch : m_form->branches())
        m_branch->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
    m_branch->setCurrentIndex(m_form->branch() ? m_branch->findData(*m_form->branch()) : -1);
    redraw();
}

// Brings both expiry buttons in line with the form, so it has to follow every change of expiry.
// The constructor calls it for each product, hence the test for a missing button.
void ProductionRunDialog::showExpiry()
{
    if (!m_expiry)
        return;
    m_expiry->setText(m_form->expiryLabel());
    m_expiry->setAccessibleName(m_expiry->text());
    m_clearExpiry->setVisible(m_form->expiry.has_value());
}

// The dialog deletes itself when it closes, so its pointer must not be used after the wait; the
// result comes from the awaited code. Any ending other than Accepted returns false.
QCoro::Task<bool> openRecipeDialog(QWidget *context, std::shared_ptr<Api> api, std::optional<Json> recipe)
{
    auto *dialog = new RecipeDialog(context, std::make_shared<RecipeForm>(std::move(api), std::move(recipe)));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(true);
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}

// Follows openRecipeDialog() in ownership and result, but a recipe is required here, since a run
// is recorded against one.
QCoro::Task<bool> openProductionRunDialog(QWidget *context, std::shared_ptr<Api> api, Json recipe)
{
    auto *dialog = new ProductionRunDialog(context, std::make_shared<RunForm>(std::move(api), std::move(recipe)));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setClosesOnOutsideTap(true);
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}
