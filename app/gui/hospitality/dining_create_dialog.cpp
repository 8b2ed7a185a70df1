/*
 * Shows the form for a new dining order and keeps its widgets in step with a DiningOrderForm,
 * which owns the values, the loading and the saving. User input goes to the form through the
 * handlers; the form's changed hook calls sync(), which copies the whole state back to the screen.
 * A spinner fills the dialog until the form is no longer loading, and then sync() builds the
 * fields once with buildForm(). The cards of the order lines are replaced by rebuildLines() only
 * when their structure differs. press() saves and closes the dialog on success.
 */
#include "gui/hospitality/dining_create_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/hospitality/dining_order_form.h"
#include "gui/kit/apply_theme.h"
#include "gui/hospitality/hospitality_widgets.h"
#include "gui/kit/desk_card.h"
#include "gui/records/searchable_record_picker.h"

namespace {

// Fills a choice list with records (value "id", label "name") when they differ from what it
// shows, and shows the chosen one (none when value names no entry).
void refill(QComboBox *box, const Json &records, const std::optional<QString> &value)
{
    // Only the ids and their order are compared. With a and b shown, records a and b leave the
    // entries alone, while b alone or b and a fill the list anew. Leaving them alone matters
    // because sync() calls this on every change of the form.
    QStringList ids;
    for (const Json &record : records)
        ids << json::textAt(record, "id");
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemData(i).toString();
    // clear(), addItem() and setCurrentIndex() would otherwise announce index changes that the
    // user did not make.
    const QSignalBlocker quiet(box);
    if (ids != shown) {
        box->clear();
        // Long names are cut to 320 pixels for display; the record is identified by the id stored
        // as item data, so the shortened text does no harm to the lookup.
        for (const Json &record : records)
            box->addItem(box->fontMetrics().elidedText(json::textAt(record, "name"), Qt::ElideRight, 320),
                         json::textAt(record, "id"));
    }
    // findData() gives -1 for an unknown id, which shows no selection, just as a missing value
    // does.
    box->setCurrentIndex(value ? box->findData(*value) : -1);
}

QString productName(const Json &product)
{
    return json::textAt(product, "name");
}

}  // namespace

DiningCreateDialog::DiningCreateDialog(QWidget *context, std::shared_ptr<Api> api, Session *session, bool load)
    : SheetDialog(context), m_api(api)
{
    setWindowTitle(QStringLiteral("New table / takeaway order"));
    setAccessibleName(windowTitle());
    resize(560, 520);
    // The form calls back after asynchronous work, so the hook checks that the dialog still
    // exists.
    QPointer<DiningCreateDialog> self(this);
    DiningOrderForm::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->sync();
    };
    m_form = new DiningOrderForm(std::move(api), session, std::move(hooks), this);
    // Blocks dismissal while the order is being saved. The Close button calls finish() itself and
    // therefore repeats the same check in its handler.
    setDismissGuard([this] { return !m_form->saving(); });

    auto *outer = new QVBoxLayout(this);
    m_stack = new QStackedWidget(this);
    m_spinner = new QProgressBar(m_stack);
    // A range from 0 to 0 makes the bar a busy indicator without a percentage.
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setAccessibleName(QStringLiteral("Loading"));
    auto *spinnerHolder = new QWidget(m_stack);
    auto *spinnerColumn = new QVBoxLayout(spinnerHolder);
    spinnerColumn->addStretch(1);
    spinnerColumn->addWidget(m_spinner);
    spinnerColumn->addStretch(1);
    m_stack->addWidget(spinnerHolder);
    outer->addWidget(m_stack, 1);

    auto *buttons = new QDialogButtonBox(this);
    m_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_close->setProperty(ThemeRole::ButtonVariant, "text");
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoDefault(false);
    m_main = buttons->addButton(m_form->mainButtonText(), QDialogButtonBox::AcceptRole);
    m_main->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_form->saving())
            finish(QDialog::Rejected);
    });
    connect(m_main, &QPushButton::clicked, this, [this] { press(); });
    outer->addWidget(buttons);
    // Has to come after the stack and both buttons exist, since sync() uses them at once. If the
    // form is not loading at this point, the fields are built here.
    sync();
    if (load)
        m_form->load();
}

bool DiningCreateDialog::ready() const
{
    // The fields count as shown only when they exist and are the stack's current page, not the
    // spinner.
    return m_formView && m_stack->currentWidget() == m_formView;
}

// Called once, from sync(), when the form is first seen not loading. Table and waiter start with
// empty lists and the branch without a selection; the rest of that same sync() fills them in, so
// this must not be called on its own.
void DiningCreateDialog::buildForm()
{
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_formView = scroll;
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    m_error = hospitality_widgets::errorLine(content);
    column->addWidget(m_error);
    m_noBranch = hospitality_widgets::text(QString::fromLatin1(DiningOrderForm::NoBranch), content);
    column->addWidget(m_noBranch);

    m_branch = hospitality_widgets::choice(column, QStringLiteral("Branch"), m_form->branches(), std::nullopt, content);
    // The choice lists are connected through activated, which fires when the user picks an entry
    // but not on setCurrentIndex(). That keeps sync() from feeding its own updates back into the
    // form.
    connect(m_branch, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_form->chooseBranch(m_branch->itemData(index).toString());
    });
    m_mode = hospitality_widgets::choice(
        column, QStringLiteral("Order mode"),
        Json::array({Json{{"id", "dine_in"}, {"name", "Dine in"}}, Json{{"id", "takeaway"}, {"name", "Takeaway"}}}),
        m_form->mode(), content);
    connect(m_mode, &QComboBox::activated, this,
            [this](int index) { m_form->chooseMode(index < 0 ? QString() : m_mode->itemData(index).toString()); });
    m_table = hospitality_widgets::choice(column, QStringLiteral("Table"), Json::array(), std::nullopt, content);
    // The label is found by its place: it must be the item directly before the box, so with the
    // box at item 7 it is item 6. If the helper laid them out differently the cast could give
    // null, and sync() uses the label without a check.
    m_tableLabel = qobject_cast<QLabel *>(column->itemAt(column->indexOf(m_table) - 1)->widget());
    connect(m_table, &QComboBox::activated, this, [this](int index) {
        m_form->chooseTable(index < 0 ? std::nullopt : std::optional<QString>(m_table->itemData(index).toString()));
    });
    m_waitersLoading = new QProgressBar(content);
    m_waitersLoading->setRange(0, 0);
    m_waitersLoading->setMaximumHeight(4);
    m_waitersLoading->setTextVisible(false);
    m_waitersLoading->setAccessibleName(QStringLiteral("Loading waiters"));
    column->addWidget(m_waitersLoading);
    m_waiter = hospitality_widgets::choice(column, QStringLiteral("Waiter / assigned staff"), Json::array(), std::nullopt, content);
    connect(m_waiter, &QComboBox::activated, this, [this](int index) {
        m_form->chooseWaiter(index < 0 ? std::nullopt : std::optional<QString>(m_waiter->itemData(index).toString()));
    });

    m_customer = new SearchableRecordPicker(
        QStringLiteral("Customer (optional)"), std::nullopt, m_form->customers(), [](const Json &r) { return json::textAt(r, "name"); },
        [this](const QString &id) { m_form->chooseCustomer(id); }, content);
    m_customer->setTexts(RecordPickerTexts::customers());
    column->addWidget(m_customer);
    m_walkIn = new QPushButton(QStringLiteral("Walk-in"), content);
    m_walkIn->setAccessibleName(QStringLiteral("Walk-in"));
    m_walkIn->setProperty(ThemeRole::ButtonVariant, "text");
    m_walkIn->setAutoDefault(false);
    // No customer stands for a walk-in. Only the form is changed here; the picker is cleared when
    // sync() copies the form's customer back.
    connect(m_walkIn, &QPushButton::clicked, this, [this] { m_form->chooseCustomer(std::nullopt); });
    column->addWidget(m_walkIn, 0, Qt::AlignLeft);

    // An empty layout that holds the place of the line cards, so that cards added later still
    // appear above the "Add menu item" button.
    m_lines = new QVBoxLayout;
    column->addLayout(m_lines);
    m_addLine = new QPushButton(QStringLiteral("Add menu item"), content);
    m_addLine->setAccessibleName(QStringLiteral("Add menu item"));
    m_addLine->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_addLine->setAutoDefault(false);
    connect(m_addLine, &QPushButton::clicked, this, [this] { m_form->addLine(); });
    column->addWidget(m_addLine, 0, Qt::AlignLeft);
    m_notes = hospitality_widgets::field(column, QStringLiteral("Order notes"), m_form->notes(), 1000, content);
    connect(m_notes, &QLineEdit::textEdited, this, [this](const QString &text) { m_form->setNotes(text); });
    column->addWidget(hospitality_widgets::text(QString::fromLatin1(DiningOrderForm::Notice), content));
    column->addStretch(1);
    // The scroll area takes ownership of content, which already has its layout and fields by now.
    scroll->setWidget(content);
    m_stack->addWidget(scroll);
    m_stack->setCurrentWidget(scroll);
}

// Safe to repeat is what this must remain: it runs for each change the form reports, so it only
// copies state and sends nothing back. The order counts: the fields are built first if due, then
// the buttons are set, which exist even while the spinner shows, and the rest is skipped until
// there are fields.
void DiningCreateDialog::sync()
{
    if (!m_form->loading() && !m_formView)
        buildForm();
    const bool locked = m_form->locked();
    // Closing depends on saving() alone, so a form that is locked but not being sent can still be
    // closed.
    m_close->setEnabled(!m_form->saving());
    m_main->setText(m_form->mainButtonText());
    m_main->setAccessibleName(m_form->mainButtonText());
    m_main->setEnabled(m_form->mainButtonEnabled());
    if (!m_formView)
        return;
    hospitality_widgets::showError(m_error, m_form->error());
    m_noBranch->setVisible(m_form->branches().empty());
    refill(m_branch, m_form->branches(), m_form->branch());
    m_mode->setCurrentIndex(m_mode->findData(m_form->mode()));
    const bool dineIn = m_form->mode() == QLatin1String("dine_in");
    // The label is hidden along with the box, or takeaway would leave a caption with nothing under
    // it. The table list is still refilled while hidden, so it is current when the mode goes back
    // to dine in.
    m_table->setVisible(dineIn);
    m_tableLabel->setVisible(dineIn);
    refill(m_table, m_form->tablesOfBranch(), m_form->table());
    m_waitersLoading->setVisible(m_form->waitersLoading());
    refill(m_waiter, m_form->waiters(), m_form->waiter());
    m_customer->setValue(m_form->customer());
    // The whole set follows locked(). Inputs inside the line cards are not listed, because the
    // lock state is part of the shape in rebuildLines() and brings new cards.
    for (QWidget *input : {static_cast<QWidget *>(m_branch), static_cast<QWidget *>(m_mode),
                           static_cast<QWidget *>(m_table), static_cast<QWidget *>(m_waiter),
                           static_cast<QWidget *>(m_customer), static_cast<QWidget *>(m_walkIn),
                           static_cast<QWidget *>(m_addLine), static_cast<QWidget *>(m_notes)})
        input->setEnabled(!locked);
    rebuildLines();
}

void DiningCreateDialog::rebuildLines()
{
    // The cards are built again only when the lines or their menu items changed, so typing in a
    // card keeps its focus.
    QString shape = QString::number(m_form->lines().size()) + QLatin1Char(m_form->locked() ? 'L' : 'U');
    // Two unlocked lines, the first with item p1 and choices m1 and m2, the second still empty,
    // give "2U|p1:m1,m2|:". Quantity, price and instructions are absent, so a change to those
    // alone keeps the cards, whereas a tick replaces them.
    for (const DiningOrderForm::Line &line : m_form->lines())
        shape += QLatin1Char('|') + line.product.value_or(QString()) + QLatin1Char(':') + line.modifiers.join(QLatin1Char(','));
    if (shape == m_lineShape)
        return;
    m_lineShape = shape;
    // A card's own button, tick or picker may have led here, so it must live until its signal
    // handler has returned.
    for (QWidget *card : std::as_const(m_lineCards))
        card->deleteLater();
    m_lineCards.clear();
    for (int i = 0; i < m_form->lines().size(); ++i) {
        QWidget *card = lineCard(i);
        m_lines->addWidget(card);
        m_lineCards.append(card);
    }
}

QWidget *DiningCreateDialog::lineCard(int index)
{
    // The reference is for building only; the form may change its lines later. The handlers
    // capture the index, which remains correct because adding or removing a line changes the count
    // in the shape and every card is then made anew.
    const DiningOrderForm::Line &line = m_form->lines().at(index);
    const bool locked = m_form->locked();
    auto *card = new DeskCard(QStringLiteral("Menu item %1").arg(index + 1));
    auto *column = qobject_cast<QVBoxLayout *>(card->layout());

    auto *product = new SearchableRecordPicker(
        QStringLiteral("Menu item"), line.product, m_form->products(), productName,
        [this, index](const QString &id) { m_form->chooseProduct(index, id); }, card);
    product->setEnabled(!locked);
    column->addWidget(product);
    // Quantity, price and instructions start from the form's values, so what was typed survives
    // when a card is replaced.
    QLineEdit *quantity = hospitality_widgets::field(column, QStringLiteral("Quantity (base units)"), line.quantity, 0, card);
    quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(quantity, &QLineEdit::textEdited, this, [this, index](const QString &text) { m_form->setQuantity(index, text); });
    QLineEdit *price = hospitality_widgets::field(column, QStringLiteral("Price per unit"), line.unitPrice, 0, card);
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(price, &QLineEdit::textEdited, this, [this, index](const QString &text) { m_form->setUnitPrice(index, text); });
    // The choice groups depend on the line's menu item. The item's id is in the shape, so picking
    // another one leads to a new card with the matching ticks.
    for (const Json &group : m_form->groupsFor(line.product)) {
        column->addWidget(hospitality_widgets::text(DiningOrderForm::groupHeading(group), card));
        for (const Json &option : json::at(group, "options")) {
            const QString optionId = json::textAt(option, "id");
            auto *tick = new QCheckBox(json::textAt(option, "label"), card);
            tick->setAccessibleName(json::textAt(option, "label"));
            tick->setAccessibleDescription(m_form->optionSubtitle(option));
            // Set before the signal is connected; otherwise showing an already chosen option would
            // report it to the form as a new tick.
            tick->setChecked(line.modifiers.contains(optionId));
            tick->setEnabled(!locked);
            connect(tick, &QCheckBox::toggled, this,
                    [this, index, optionId](bool on) { m_form->tick(index, optionId, on); });
            column->addWidget(tick);
            column->addWidget(hospitality_widgets::text(m_form->optionSubtitle(option), card));
        }
    }
    QLineEdit *instructions =
        hospitality_widgets::field(column, QStringLiteral("Preparation instructions"), line.instructions, 240, card);
    connect(instructions, &QLineEdit::textEdited, this,
            [this, index](const QString &text) { m_form->setInstructions(index, text); });
    for (QWidget *input : {static_cast<QWidget *>(quantity), static_cast<QWidget *>(price),
                           static_cast<QWidget *>(instructions)})
        input->setEnabled(!locked);
    // With a single line left there is no remove button, so an order keeps at least one line card.
    if (m_form->lines().size() > 1) {
        QPushButton *remove = card->addAction(QStringLiteral("Remove item"), "text");
        remove->setEnabled(!locked);
        connect(remove, &QPushButton::clicked, this, [this, index] { m_form->removeLine(index); });
    }
    return card;
}

// Saves the order and closes the dialog if it was created; on failure the dialog stays open with
// its input. The enabled state is checked here too because this method is public and can be called
// without the button. After the wait the dialog may be gone, so self is tested before finish().
QCoro::Task<> DiningCreateDialog::press()
{
    if (!m_form->mainButtonEnabled())
        co_return;
    QPointer<DiningCreateDialog> self(this);
    QCoro::Task<bool> saving = m_form->save();
    const bool created = co_await std::move(saving);
    if (self && created)
        finish(QDialog::Accepted);
}

QCoro::Task<bool> openDiningCreateDialog(QWidget *context, std::shared_ptr<Api> api, Session *session)
{
    auto *dialog = new DiningCreateDialog(context, std::move(api), session);
    // The dialog deletes itself on closing, so only the result delivered by the task is used after
    // the wait. Any way of closing other than acceptance answers false.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    co_return co_await std::move(running) == QDialog::Accepted;
}
