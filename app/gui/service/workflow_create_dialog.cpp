/*
 * Builds one dialog for two modes, booking an appointment or opening a job card, over a
 * WorkflowCreateForm that holds the values, loads the choices and saves. The constructor opens the
 * form, builds the widgets, draws once and only then starts the load. Edits are written to the
 * form, and its callback leads to redrawForm(), which copies state back into the widgets. Widgets
 * that belong to one mode stay null in the other, so shared code tests them before use.
 * runWorkflowCreate() shows the dialog and reports how it ended, or lets a registered answerer
 * reply instead.
 */
#include "gui/service/workflow_create_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/clock.h"
#include "gui/kit/labelled.h"
#include "gui/kit/limited_text_edit.h"
#include "gui/records/date_pickers.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/service/product_tick_model.h"
#include "gui/kit/test_seam.h"

namespace workflow_create_seam {
namespace {
// Unset until setAnswerer() stores a function; runWorkflowCreate() tests it before it builds a
// dialog.
TestSeam<Answerer> g_seam;
}
void setAnswerer(Answerer answerer)
{
    g_seam.set(std::move(answerer));
}
}  // namespace workflow_create_seam

namespace {

using Mode = WorkflowCreateForm::Mode;

// Replaces the entries with one per option, showing the text under nameKey and keeping the id as
// item data, which select() and chosen() rely on. Qt makes the first added entry current, so a
// select() has to follow to show the form's real choice.
void fill(QComboBox *choice, const Json &options, const char *nameKey = "name")
{
    const QSignalBlocker blocker(choice);
    choice->clear();
    for (const Json &option : options)
        choice->addItem(json::textAt(option, nameKey), json::textAt(option, "id"));
}

// Shows the entry whose data equals the id. No id gives index -1, which shows nothing, and so does
// an id that is not among the entries.
void select(QComboBox *choice, const std::optional<QString> &id)
{
    const QSignalBlocker blocker(choice);
    choice->setCurrentIndex(id ? choice->findData(*id) : -1);
}

// Turns a combo box index into the id stored by fill(): index 0 gives the id of the first entry,
// while -1 gives no choice at all.
std::optional<QString> chosen(QComboBox *choice, int index)
{
    return index < 0 ? std::nullopt : std::optional<QString>(choice->itemData(index).toString());
}

}  // namespace

WorkflowCreateDialog::WorkflowCreateDialog(QWidget *context, std::shared_ptr<Api> api, Mode mode,
                                           std::optional<Json> booking, Session *session)
    : DeskWriteDialog(context,
                      mode == Mode::Appointment ? QStringLiteral("Book appointment")
                                                : QStringLiteral("New job card"),
                      nullptr, 580)
{
    // This comes before buildForm(), which reads the mode, the duration and the workflow from the
    // form.
    m_form = WorkflowCreateForm::open(std::move(api), mode, std::move(booking), [this] { redraw(); }, session);
    bindWrite(m_form->write());
    setObjectName(QStringLiteral("workflow-create"));
    setClosesOnOutsideTap(true);
    closeButton()->setText(QStringLiteral("Cancel"));
    closeButton()->setAccessibleName(QStringLiteral("Cancel"));
    setSubmit([this] { return m_form->save(); });
    setCanSubmit([this] { return !m_form->loading(); });
    setOnRedraw([this] { redrawForm(); });
    buildForm();
    resize(640, 600);
    redraw();
    // Loading starts last, so a redraw it causes finds the widgets built and the redraw hook in
    // place.
    m_form->load();
}

WorkflowCreateDialog::~WorkflowCreateDialog()
{
    // The form is shared and can outlive the dialog, for example in runWorkflowCreate(), while its
    // callback still captures this dialog; hence the close here.
    m_form->close();
}

void WorkflowCreateDialog::buildForm()
{
    QVBoxLayout *column = fields();
    m_progress = new QProgressBar(this);
    // A range from 0 to 0 puts the bar in Qt's busy state, which shows activity without a
    // percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    column->addWidget(m_progress);

    // The inputs share this one parent so that redrawForm() can hide them together while the lists
    // load.
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    m_noBranch = new QLabel(QString::fromUtf8(WorkflowCreateForm::NoBranchText), m_body);
    m_noBranch->setWordWrap(true);
    m_noBranch->setAccessibleName(m_noBranch->text());
    body->addWidget(m_noBranch);

    // Combo boxes made here are registered through addLockable(). The item and detail inputs are
    // deleted and recreated instead, so rebuildItems() and redrawForm() enable and disable those
    // by hand.
    const auto choice = [this, body](const QString &label) {
        auto *combo = new QComboBox(m_body);
        addLabelled(body, label, combo);
        addLockable(combo);
        return combo;
    };
    m_branch = choice(QStringLiteral("Branch"));
    // Filled once the customers have loaded.
    m_customer = new SearchableRecordPicker(
        QStringLiteral("Customer"), std::nullopt, CompactList(),
        [](const Json &customer) { return json::textAt(customer, "name"); },
        [this](const QString &id) {
            m_form->chooseCustomer(id);
            m_customer->setValue(id);
        },
        m_body);
    m_customer->setTexts(RecordPickerTexts::customers());
    body->addWidget(m_customer);
    addLockable(m_customer);
    m_staff = choice(QStringLiteral("Assigned staff"));
    // The activated signal comes only from the user's own choices, so select() during a redraw
    // does not write back to the form.
    connect(m_branch, &QComboBox::activated, this,
            [this](int index) { m_form->chooseBranch(chosen(m_branch, index)); });
    connect(m_staff, &QComboBox::activated, this,
            [this](int index) { m_form->chooseStaff(chosen(m_staff, index)); });

    // Created once for both modes but placed in the layout further down: after the service for an
    // appointment, after the workflow for a job card.
    m_time = new QPushButton(m_body);
    m_time->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_time->setAutoDefault(false);
    addLockable(m_time);
    // A QCoro task starts at once and runs on after its handle is dropped, so the click handler
    // need not keep it.
    connect(m_time, &QPushButton::clicked, this, [this] { chooseTime(); });
    const bool appointment = m_form->mode() == Mode::Appointment;
    if (appointment) {
        m_service = choice(QStringLiteral("Service"));
        connect(m_service, &QComboBox::activated, this,
                [this](int index) { m_form->chooseService(chosen(m_service, index)); });
        body->addWidget(m_time);
        m_duration = new QLineEdit(m_form->duration(), m_body);
        m_duration->setInputMethodHints(Qt::ImhDigitsOnly);
        addLabelled(body, QStringLiteral("Duration in minutes"), m_duration);
        addLockable(m_duration);
        connect(m_duration, &QLineEdit::textEdited, this,
                [this](const QString &text) { m_form->setDuration(text); });
    } else {
        m_title = new QLineEdit(m_body);
        m_title->setMaxLength(160);
        addLabelled(body, QStringLiteral("Job title"), m_title);
        addLockable(m_title);
        connect(m_title, &QLineEdit::textEdited, this,
                [this](const QString &text) { m_form->setTitle(text); });
        m_workflow = choice(QStringLiteral("Job workflow"));
        // The workflows come from a static function and not from the load, so they can be added
        // here, while fillChoices() waits for the loaded lists.
        for (const auto &[key, fields] : WorkflowCreateForm::workflows())
            m_workflow->addItem(WorkflowCreateForm::label(key), key);
        connect(m_workflow, &QComboBox::activated, this, [this](int index) {
            m_form->chooseWorkflow(m_workflow->itemData(index).toString());
            // The detail fields depend on the workflow, so their inputs are replaced as soon as
            // another one is chosen.
            rebuildDetails();
        });
        body->addWidget(m_time);
        auto *note =
            new QLabel(QStringLiteral("Select the services and stock products to bill when the job is ready. "
                                      "Job creation does not record a payment or deduct stock."),
                       m_body);
        note->setWordWrap(true);
        note->setAccessibleName(note->text());
        body->addWidget(note);
        m_search = new QLineEdit(m_body);
        m_search->setClearButtonEnabled(true);
        addLabelled(body, QStringLiteral("Find item"), m_search);
        // The model asks the form whether a product is ticked and hands each change back to it, so
        // the ticks have a single home. A change also alters the form's items, so their inputs are
        // rebuilt at once.
        m_productModel = new ProductTickModel([this](const QString &id) { return m_form->ticked(id); },
                                              [this](const QString &id, bool on) {
                                                  m_form->tick(id, on);
                                                  rebuildItems();
                                              },
                                              this);
        m_products = new QListView(m_body);
        m_products->setModel(m_productModel);
        m_products->setAccessibleName(QStringLiteral("Billable items"));
        m_products->setMinimumHeight(160);
        // With uniform sizes the view need not measure every row, which keeps a long product list
        // quick to lay out.
        m_products->setUniformItemSizes(true);
        body->addWidget(m_products);
        connect(m_search, &QLineEdit::textChanged, m_productModel, &ProductTickModel::setFilter);
        m_itemsBox = new QWidget(m_body);
        new QVBoxLayout(m_itemsBox);
        m_itemsBox->layout()->setContentsMargins(0, 0, 0, 0);
        body->addWidget(m_itemsBox);
        m_detailsBox = new QWidget(m_body);
        new QVBoxLayout(m_detailsBox);
        m_detailsBox->layout()->setContentsMargins(0, 0, 0, 0);
        body->addWidget(m_detailsBox);
    }
    m_instructions = new LimitedTextEdit(appointment ? 1000 : 2000, 3, m_body);
    addLabelled(body, QStringLiteral("Customer instructions"), m_instructions);
    addLockable(m_instructions);
    connect(m_instructions, &QPlainTextEdit::textChanged, this,
            [this] { m_form->setInstructions(m_instructions->toPlainText()); });
    auto *privacy = new QLabel(
        QStringLiteral("Do not enter medical records, passwords or identity-document details here."), m_body);
    privacy->setWordWrap(true);
    privacy->setAccessibleName(privacy->text());
    body->addWidget(privacy);
    // Shows the fields of the workflow the form starts with. For an appointment there is no
    // details box and the call returns at once.
    rebuildDetails();
}

// Has to run before the select() calls in redrawForm(), because an id can be found only once its
// entry exists.
void WorkflowCreateDialog::fillChoices()
{
    // The lists arrive once, when loading ends; the staff with every branch chosen.
    if (m_filledFor.isEmpty() && !m_form->loading()) {
        fill(m_branch, m_form->branches());
        m_customer->setRecords(m_form->customers());
        if (m_service)
            fill(m_service, m_form->services(), "name");
        if (m_productModel)
            m_productModel->setProducts(m_form->products());
        m_filledFor = QStringLiteral("loaded");
    }
    // Unlike the other lists, the staff options can change after loading. Their text is compared
    // with what was last filled in, so the entries are replaced only when they differ.
    const QString staffShown = json::toText(m_form->staffOptions());
    if (m_staff->property("shown").toString() != staffShown) {
        fill(m_staff, m_form->staffOptions());
        m_staff->setProperty("shown", staffShown);
    }
}

void WorkflowCreateDialog::redrawForm()
{
    if (!m_form)
        return;
    const bool loading = m_form->loading();
    m_progress->setVisible(loading);
    m_body->setVisible(!loading);
    // The notice waits for loading to end, since until then an empty branch list may only mean
    // that it has not arrived.
    m_noBranch->setVisible(!loading && m_form->branches().empty());
    fillChoices();
    select(m_branch, m_form->branch());
    m_customer->setValue(m_form->customer());
    select(m_staff, m_form->staff());
    if (m_service)
        select(m_service, m_form->service());
    if (m_workflow)
        select(m_workflow, m_form->workflow());
    // Setting the text moves the cursor to the end, so it is done only when the form's title
    // differs from what the field shows.
    if (m_title && m_title->text() != m_form->title())
        m_title->setText(m_form->title());
    const QString time = m_form->timeText();
    m_time->setText(time);
    m_time->setAccessibleName(time);
    if (m_productModel) {
        m_productModel->setEditable(!m_form->saving());
        m_search->setEnabled(!m_form->saving());
        rebuildItems();
    }
    for (QLineEdit *input : std::as_const(m_details))
        input->setEnabled(!m_form->saving());
}

// Runs on every redraw and every tick, but recreates the inputs only when the product ids or their
// order differ from those noted on the box. Typing a quantity therefore does not destroy the field
// being typed in. Going from A to A and B deletes the box for A and builds both, with quantity and
// price taken from the form again.
void WorkflowCreateDialog::rebuildItems()
{
    if (!m_itemsBox)
        return;
    QStringList ids;
    for (const WorkflowCreateForm::Item &item : m_form->items())
        ids << item.product;
    if (m_itemsBox->property("ids").toStringList() != ids) {
        m_itemsBox->setProperty("ids", ids);
        // Only direct children are deleted, because each takes its own children with it and a
        // recursive search would delete those twice. The stored input pointers dangle from here
        // until the map is cleared.
        qDeleteAll(m_itemsBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        m_itemInputs.clear();
        auto *column = static_cast<QVBoxLayout *>(m_itemsBox->layout());
        for (const WorkflowCreateForm::Item &item : m_form->items()) {
            const Json product = m_form->product(item.product);
            auto *box = new QWidget(m_itemsBox);
            auto *lines = new QVBoxLayout(box);
            lines->setContentsMargins(0, 6, 0, 6);
            auto *name = new QLabel(json::textAt(product, "name"), box);
            QFont bold = name->font();
            bold.setBold(true);
            name->setFont(bold);
            lines->addWidget(name);
            auto *quantity = new QLineEdit(item.quantity, box);
            quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            addLabelled(lines, QStringLiteral("Quantity"), quantity);
            auto *price = new QLineEdit(item.unitPrice, box);
            price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            addLabelled(lines, QStringLiteral("Agreed unit price"), price);
            auto *help =
                new QLabel(QStringLiteral("Minimum %1; fixed-price items retain their catalogue price.")
                               .arg(json::textAt(product, "minimum_price")),
                           box);
            help->setWordWrap(true);
            help->setAccessibleName(help->text());
            price->setAccessibleDescription(help->text());
            lines->addWidget(help);
            // The handlers live longer than this loop, so they capture a copy of the id and not
            // the item reference.
            const QString id = item.product;
            connect(quantity, &QLineEdit::textEdited, this,
                    [this, id](const QString &text) { m_form->setItemQuantity(id, text); });
            connect(price, &QLineEdit::textEdited, this,
                    [this, id](const QString &text) { m_form->setItemPrice(id, text); });
            column->addWidget(box);
            m_itemInputs.insert(id, {quantity, price});
        }
        // Ticks are read from the form, so the model is refreshed whenever the set of items has
        // changed.
        if (m_productModel)
            m_productModel->refresh();
    }
    // This stands outside the comparison so that inputs which were not rebuilt still follow the
    // saving state. Iterating a QHash yields its values, so each pair is the two inputs and not a
    // key with its value.
    for (const auto &[quantity, price] : std::as_const(m_itemInputs)) {
        quantity->setEnabled(!m_form->saving());
        price->setEnabled(!m_form->saving());
    }
}

// Deletes and recreates the inputs without comparing, so it is called when the form is built and
// when a workflow is chosen, not on redraws, where it would destroy a field in use. Each input
// starts with the text the form holds for that field.
void WorkflowCreateDialog::rebuildDetails()
{
    if (!m_detailsBox)
        return;
    qDeleteAll(m_detailsBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_details.clear();
    auto *column = static_cast<QVBoxLayout *>(m_detailsBox->layout());
    for (const QString &field : WorkflowCreateForm::detailFields(m_form->workflow())) {
        auto *input = new QLineEdit(m_form->detail(field), m_detailsBox);
        input->setMaxLength(2000);
        addLabelled(column, WorkflowCreateForm::label(field), input);
        connect(input, &QLineEdit::textEdited, this,
                [this, field](const QString &text) { m_form->setDetail(field, text); });
        m_details.insert(field, input);
    }
}

std::pair<QLineEdit *, QLineEdit *> WorkflowCreateDialog::itemInputs(const QString &product) const
{
    // A product without inputs, such as one that is not ticked, gives two null pointers.
    return m_itemInputs.value(product, {nullptr, nullptr});
}

QCoro::Task<> WorkflowCreateDialog::chooseTime()
{
    if (m_form->saving())
        co_return;
    // The dialog may be deleted while a picker is open, so this pointer is tested after each await
    // before any member is touched.
    const QPointer<WorkflowCreateDialog> self(this);
    const QDateTime now = Clock::instance().now().toLocalTime();
    QCoro::Task<std::optional<QDate>> pickingDate =
        pickDate(this, WorkflowCreateForm::firstDate(now), WorkflowCreateForm::lastDate(now), now.date());
    const std::optional<QDate> date = co_await std::move(pickingDate);
    // Cancelling either picker leaves the form's time as it was, because nothing is stored until
    // both answers are in.
    if (!self || !date)
        co_return;
    QCoro::Task<std::optional<QTime>> pickingTime =
        pickTime(this, QTime(now.time().hour(), now.time().minute()));
    // The picker was opened on the current time without its seconds, so 14:37:52 is offered as
    // 14:37.
    const std::optional<QTime> time = co_await std::move(pickingTime);
    if (!self || !time)
        co_return;
    m_form->chooseTime(QDateTime(*date, *time, Qt::LocalTime));
    redraw();
}

QCoro::Task<WorkflowCreateOutcome> runWorkflowCreate(QWidget *context, std::shared_ptr<Api> api,
                                                     WorkflowCreateForm::Mode mode,
                                                     std::optional<Json> booking, Session *session)
{
    // With an answerer set no dialog is built, and the context, api and session go unused.
    if (workflow_create_seam::g_seam)
        co_return workflow_create_seam::g_seam(mode, booking);
    auto *dialog = new WorkflowCreateDialog(context, std::move(api), mode, std::move(booking), session);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Read before the dialog goes: whether a save ever left for the platform.
    const std::shared_ptr<WorkflowCreateForm> form = dialog->form();
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // The first value comes from the dialog's result and the second from the form. A save that was
    // sent but failed, followed by Cancel, gives false and true.
    co_return WorkflowCreateOutcome{result == QDialog::Accepted, form->sent()};
}
