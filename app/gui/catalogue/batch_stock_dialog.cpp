/*
 * Shows an item's stock batches and lets the user hold or release one, record a loss, reconcile
 * the counts or set up tracking. The BatchStockModel owns the list, the typed loss and the
 * requests; its changed hook leads to redraw(), which remakes the cards only when the list
 * differs. Holds, reconciliation and set-up open as dialogs over this one through overThis(),
 * which locks the actions meanwhile and loads the list afterwards. The model is shared and may
 * outlive the dialog, so code that resumes after a wait checks that the dialog still exists.
 */
#include "gui/catalogue/batch_stock_dialog.h"

#include "gui/catalogue/form_sheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/catalogue/batch_stock_model.h"
#include "gui/catalogue/initial_batch_dialog.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_icons.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/labelled.h"
#include "gui/kit/question_dialog.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr char32_t BlockGlyph = 0xe14b;     // block
constexpr char32_t LockOpenGlyph = 0xe898;  // lock_open

// "Hold batch for inspection" or "Release batch from quarantine" for one batch; its request is
// kept after a failure until it closes. Completes when it has closed.
QCoro::Task<> runHoldDialog(QWidget *context, std::shared_ptr<Api> api, Json batch)
{
    // Shared by the field's handler and the submit function, so the reason and the request survive
    // from one attempt to the next.
    auto state = std::make_shared<BatchHoldState>(std::move(batch));
    auto *dialog = new DeskWriteDialog(context, state->title(), state->write(), 440);
    // The dialog deletes itself on closing, so nothing may touch it after the wait at the end.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("batch-hold-dialog"));
    dialog->addText(batch_stock::batchLabel(state->batch()));
    dialog->addText(state->note());
    auto *reason = new QLineEdit(dialog);
    reason->setObjectName(QStringLiteral("hold-reason"));
    reason->setMaxLength(500);
    addLabelled(dialog->fields(), QStringLiteral("Inspection / hold reason (required)"), reason);
    // Starts at 0/500 by hand, because an empty field sends no textChanged. The limit repeats the
    // field's maximum length; change them together.
    auto *counter = new QLabel(QStringLiteral("0/500"), dialog);
    counter->setObjectName(QStringLiteral("hold-reason-counter"));
    counter->setAlignment(Qt::AlignRight);
    dialog->fields()->addWidget(counter);
    QObject::connect(reason, &QLineEdit::textChanged, dialog, [state, counter](const QString &text) {
        state->reason = text;
        counter->setText(QStringLiteral("%1/500").arg(text.size()));
    });
    dialog->addLockable(reason);
    // The lambda keeps its own hold on the state and the API, so both last as long as the dialog
    // can submit.
    dialog->setSubmit([state, api] { return state->confirm(api); });
    dialog->redraw();
    reason->setFocus();
    // The result is not passed on: the caller loads the list again however the dialog ended.
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}

// "Reconcile batch allocation": one count per batch and a reason; its request is kept after a
// failure until it closes. Completes when it has closed.
QCoro::Task<> runReconcileDialog(QWidget *context, std::shared_ptr<Api> api, QString itemId, Json batches)
{
    // One state serves all attempts and holds the batches, the typed counts and the reason.
    auto state = std::make_shared<BatchReconcileState>(std::move(itemId), batches);
    auto *dialog = new DeskWriteDialog(context, QStringLiteral("Reconcile batch allocation"), state->write(), 480);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("batch-reconcile-dialog"));
    dialog->addText(QStringLiteral("Allocate current stock across all batches. Each branch total must match its stock "
                                   "balance. This does not receive stock or write off a shortage."));
    // Stays null when there are no batches, in which case the reason field gets the focus.
    QLineEdit *first = nullptr;
    for (qsizetype i = 0; i < qsizetype(state->batches().size()); ++i) {
        const Json &batch = state->batches().at(std::size_t(i));
        auto *count = new QLineEdit(state->counts.at(i), dialog);
        count->setObjectName(QStringLiteral("reconcile-count-%1").arg(i));
        count->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The index is captured by value and ties the field to its batch: the third field has i =
        // 2 and writes counts[2], the count for batches()[2]. The two lists must keep the same
        // order and length.
        QObject::connect(count, &QLineEdit::textEdited, dialog, [state, i](const QString &text) { state->counts[i] = text; });
        addLabelled(dialog->fields(), batch_stock::batchLabel(batch), count);
        dialog->addLockable(count);
        if (!first)
            first = count;
    }
    auto *reason = new QLineEdit(dialog);
    reason->setObjectName(QStringLiteral("reconcile-reason"));
    QObject::connect(reason, &QLineEdit::textEdited, dialog, [state](const QString &text) { state->reason = text; });
    addLabelled(dialog->fields(), QStringLiteral("Reason"), reason);
    dialog->addLockable(reason);
    dialog->setSubmit([state, api] { return state->confirm(api); });
    dialog->redraw();
    (first ? first : reason)->setFocus();
    dialog->resize(480, 380);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}

// The batch stock dialog over a BatchStockModel. The fixed parts are made once; the batch cards
// and the batch choice are made again whenever the list changes, the typed loss stays.
class BatchStockDialog : public SheetDialog {
public:
    BatchStockDialog(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe);
    ~BatchStockDialog() override;

    // Lets the caller keep the model beyond the life of the dialog, which deletes itself on
    // closing.
    const std::shared_ptr<BatchStockModel> &model() const { return m_model; }

private:
    void redraw();
    void rebuildBatches();
    // Opens a dialog over this one (a hold, the reconciliation, the set-up), waits for it and
    // loads the list again.
    QCoro::Task<> overThis(std::function<QCoro::Task<>()> open);
    void hold(Json batch);
    void reconcile();
    void setUp();

    std::shared_ptr<BatchStockModel> m_model;
    QWidget *m_content = nullptr;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_setUp = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardsColumn = nullptr;
    QWidget *m_lossSection = nullptr;
    QComboBox *m_batchChoice = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_reason = nullptr;
    QPushButton *m_lossButton = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_reconcile = nullptr;
    QToolButton *m_refresh = nullptr;
    // Guarded pointers, because the buttons belong to cards that are deleted whenever the list is
    // rebuilt.
    QList<QPointer<QToolButton>> m_holdButtons;
    // The list the cards were last built from, empty until one has loaded. redraw() compares it
    // with the model's to decide on a rebuild.
    std::optional<Json> m_shownBatches;
    // A hold, reconciliation or set-up dialog is open over this one.
    bool m_childOpen = false;
};

// The model comes before the widgets because some of their texts, such as the unit and the loss
// button's label, are read from it. The widgets come before redraw(), which uses nearly all of
// them. Loading is left to showBatchStock().
BatchStockDialog::BatchStockDialog(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe)
    : SheetDialog(context)
{
    // The hooks hold a guarded pointer instead of the bare this, as the model can still call them
    // after the dialog is gone.
    const QPointer<BatchStockDialog> self(this);
    BatchStockModel::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    // A dialog that vanishes before or during the question counts as a refusal, so no loss is
    // confirmed on its behalf. The question is taken by value because the coroutine outlives the
    // call.
    hooks.confirmLoss = [self](QString question) -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        QCoro::Task<bool> asking = askQuestion(self, {QStringLiteral("Record stock loss?"), question,
                                                      QStringLiteral("Record loss")});
        const bool confirmed = co_await std::move(asking);
        co_return confirmed && self;
    };
    m_model = std::make_shared<BatchStockModel>(std::move(api), std::move(item), std::move(describe), std::move(hooks));

    setObjectName(QStringLiteral("batch-stock-dialog"));
    const QString title = json::textAt(m_model->item(), "name") + QStringLiteral(" · batches");
    setWindowTitle(title);
    setAccessibleName(title);
    // While a request is running the guard answers no, in line with the check in the Close
    // button's handler.
    setDismissGuard([this] { return !m_model->busy(); });

    auto *outer = new QVBoxLayout(this);
    QVBoxLayout *column = form_sheet::scrollingColumn(this, outer, &m_content);
    column->addWidget(form_sheet::text(QStringLiteral("Quantities use the base stock unit. Expired or quarantined batches "
                                             "cannot be sold. Receive new batches through purchases."),
                              m_content));
    m_error = dialog_parts::errorLine(m_content, QStringLiteral("batch-error"));
    column->addWidget(m_error);
    m_progress = new QProgressBar(m_content);
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Loading batches"));
    column->addWidget(m_progress);
    m_empty = form_sheet::text(QStringLiteral("No batches recorded. Initial allocation must account for stock in every branch."),
                      m_content);
    m_empty->setObjectName(QStringLiteral("batch-empty"));
    column->addWidget(m_empty);
    m_setUp = new QPushButton(QStringLiteral("Set up batch tracking"), m_content);
    m_setUp->setObjectName(QStringLiteral("batch-set-up"));
    m_setUp->setAccessibleName(m_setUp->text());
    m_setUp->setAutoDefault(false);
    connect(m_setUp, &QPushButton::clicked, this, [this] { setUp(); });
    column->addWidget(m_setUp, 0, Qt::AlignLeft);
    m_cards = new QWidget(m_content);
    m_cardsColumn = new QVBoxLayout(m_cards);
    m_cardsColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cards);

    m_lossSection = new QWidget(m_content);
    m_lossSection->setObjectName(QStringLiteral("batch-loss-section"));
    auto *loss = new QVBoxLayout(m_lossSection);
    loss->setContentsMargins(0, 0, 0, 0);
    auto *divider = new QFrame(m_lossSection);
    divider->setFrameShape(QFrame::HLine);
    loss->addWidget(divider);
    loss->addWidget(form_sheet::text(QStringLiteral("Damaged, expired or missing stock"), m_lossSection));
    m_batchChoice = new QComboBox(m_lossSection);
    m_batchChoice->setObjectName(QStringLiteral("loss-batch"));
    // The width follows the 24 characters set below and not the longest entry, so a long batch
    // label cannot stretch the dialog.
    m_batchChoice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_batchChoice->setMinimumContentsLength(24);
    // activated fires only for a user's choice. Clearing and refilling the box in rebuildBatches()
    // therefore leaves the model's chosen batch alone, so it can be selected again.
    connect(m_batchChoice, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_model->chosenBatch = m_batchChoice->itemData(index).toString();
    });
    addLabelled(loss, QStringLiteral("Batch and branch"), m_batchChoice);
    m_quantity = new QLineEdit(m_lossSection);
    m_quantity->setObjectName(QStringLiteral("loss-quantity"));
    m_quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited ignores setText(), so the values that redraw() writes into the field do not come
    // back as typing.
    connect(m_quantity, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->lossQuantity = text; });
    addLabelled(loss, QStringLiteral("Quantity lost (") + m_model->unit() + QLatin1Char(')'), m_quantity);
    m_reason = new QLineEdit(m_lossSection);
    m_reason->setObjectName(QStringLiteral("loss-reason"));
    connect(m_reason, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->lossReason = text; });
    addLabelled(loss, QStringLiteral("Reason"), m_reason);
    m_lossButton = new QPushButton(m_model->lossButtonText(), m_lossSection);
    m_lossButton->setObjectName(QStringLiteral("loss-button"));
    // Push buttons in a QDialog are auto-default, so without this Enter in the quantity or reason
    // field could press the button and start a loss.
    m_lossButton->setAutoDefault(false);
    connect(m_lossButton, &QPushButton::clicked, this, [this] { m_model->waste(); });
    loss->addWidget(m_lossButton, 0, Qt::AlignLeft);
    column->addWidget(m_lossSection);
    column->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("batch-refresh"));
    m_refresh->setIcon(deskIcon(DeskIcon::Refresh, themeOf(context).scheme.primary));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_model->load(); });
    buttons->addButton(m_refresh, QDialogButtonBox::ResetRole);
    m_reconcile = dialog_parts::addButton(buttons, QStringLiteral("Reconcile allocation"), QDialogButtonBox::ActionRole,
                                          "outlined");
    m_reconcile->setObjectName(QStringLiteral("batch-reconcile"));
    connect(m_reconcile, &QPushButton::clicked, this, [this] { reconcile(); });
    m_close = dialog_parts::addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole, "text");
    m_close->setObjectName(QStringLiteral("batch-close"));
    // Checks the model at the moment of the click, besides the button being disabled by redraw().
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_model->busy())
            finish(QDialog::Rejected);
    });
    outer->addWidget(buttons);
    if (context)
        applyTheme(this, themeOf(context));
    // Sets the first state: with no list yet, the progress bar shows and the set-up button and
    // loss section are hidden.
    redraw();
    resize(580, 510);
}

BatchStockDialog::~BatchStockDialog()
{
    // Closing drops a held loss and every reply still on its way.
    m_model->close();
}

// Throws away the cards and the batch entries and makes them again from the model's list, then
// restores the choice. The typed quantity and reason are not touched.
void BatchStockDialog::rebuildBatches()
{
    m_holdButtons.clear();
    while (QLayoutItem *item = m_cardsColumn->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            gone->hide();
            // A rebuild may come while a card's own button is still handling its click, so the
            // card is deleted later. Hiding it first takes it off the screen at once.
            gone->deleteLater();
        }
        delete item;
    }
    m_batchChoice->clear();
    const std::optional<Json> &batches = m_model->batches();
    // Recorded before the early return, so that a list not yet loaded also counts as shown and
    // redraw() does not rebuild each time.
    m_shownBatches = batches;
    if (!batches)
        return;
    const QColor iconColour = themeOf(this).scheme.primary;
    const QString unit = m_model->unit();
    const QString name = json::textAt(m_model->item(), "name");
    int number = 0;
    for (const Json &batch : *batches) {
        ++number;
        // Only a JSON true counts as held; any other value gives the quarantine action.
        const bool held = json::at(batch, "quarantined") == Json(true);
        auto *card = new QFrame(m_cards);
        card->setObjectName(QStringLiteral("batch-card-%1").arg(number));
        setThemeRole(card, "card");
        auto *line = new QHBoxLayout(card);
        auto *texts = new QVBoxLayout;
        // Batch "B7" with quantity "12" and unit "kg" reads "B7 · 12 kg".
        const QString first = json::textAt(batch, "batch_number") + QStringLiteral(" · ") + json::textAt(batch, "quantity")
                              + QLatin1Char(' ') + unit;
        QString expiry = json::textAt(batch, "expires_on");
        // Both a null and an empty date mean that no expiry is recorded.
        if (json::at(batch, "expires_on").is_null() || expiry.isEmpty())
            expiry = QStringLiteral("Not set");
        QString second = json::textAt(batch, "branch__name") + QStringLiteral(" · Expiry: ") + expiry;
        if (held)
            second += QStringLiteral(" · QUARANTINED");
        auto *top = form_sheet::text(first, card);
        QFont bold = top->font();
        bold.setBold(true);
        top->setFont(bold);
        texts->addWidget(top);
        texts->addWidget(form_sheet::text(second, card));
        line->addLayout(texts, 1);
        auto *action = new QToolButton(card);
        action->setObjectName(QStringLiteral("batch-hold-%1").arg(number));
        const QString tip = held ? QStringLiteral("Release after inspection") : QStringLiteral("Quarantine batch");
        action->setIcon(IconFont::icon(held ? LockOpenGlyph : BlockGlyph, iconColour));
        action->setToolTip(tip);
        // Named by its tooltip and what it acts on, as a screen reader cannot see the icon.
        action->setAccessibleName(tip + QStringLiteral(" ") + json::textAt(batch, "batch_number") + QStringLiteral(" of ")
                                  + name);
        // The handler keeps a copy of the batch as this card shows it; a changed list brings new
        // cards with new copies.
        connect(action, &QToolButton::clicked, this, [this, batch] { hold(batch); });
        line->addWidget(action);
        m_holdButtons.append(action);
        m_cardsColumn->addWidget(card);

        // Entries are held to 48 characters: a label of 49 becomes its first 47 and an ellipsis.
        // The full label goes into the entry's tooltip.
        QString label = batch_stock::batchLabel(batch);
        if (label.size() > 48)
            label = label.left(47) + QChar(0x2026);
        m_batchChoice->addItem(label, json::textAt(batch, "id"));
        m_batchChoice->setItemData(m_batchChoice->count() - 1, batch_stock::batchLabel(batch), Qt::ToolTipRole);
    }
    // With no chosen batch, or one that is no longer in the list, the index is -1 and the box
    // shows no selection instead of falling on the first batch.
    m_batchChoice->setCurrentIndex(m_model->chosenBatch ? m_batchChoice->findData(*m_model->chosenBatch) : -1);
}

// Copies the model's state onto the widgets. It runs on each change in the model and on both sides
// of a child dialog, so it must stay cheap and must not alter the model.
void BatchStockDialog::redraw()
{
    // Compares the whole lists, so a change of busy state or error alone keeps the existing cards.
    if (m_model->batches() != m_shownBatches)
        rebuildBatches();
    const std::optional<Json> &batches = m_model->batches();
    const bool loaded = batches.has_value();
    const bool empty = loaded && batches->empty();
    const bool busy = m_model->busy();
    // The model must allow actions and no child dialog may be open; either one locks the hold
    // buttons, the loss fields and the reconciliation.
    const bool open = m_model->actionsOpen() && !m_childOpen;
    dialog_parts::showError(m_error, m_model->error().value_or(QString()));
    m_progress->setVisible(!loaded);
    m_empty->setVisible(empty);
    m_setUp->setVisible(loaded && !m_model->tracking());
    m_setUp->setEnabled(!busy && !m_childOpen);
    m_lossSection->setVisible(loaded && !empty);
    for (const QPointer<QToolButton> &button : std::as_const(m_holdButtons)) {
        if (button)
            button->setEnabled(open);
    }
    m_batchChoice->setEnabled(open);
    m_quantity->setEnabled(open);
    m_reason->setEnabled(open);
    // While the user types, the model already has the same text and nothing is set. Setting it
    // anyway would move the cursor to the end; the field is written only when the model's value
    // differs.
    if (m_quantity->text() != m_model->lossQuantity)
        m_quantity->setText(m_model->lossQuantity);
    if (m_reason->text() != m_model->lossReason)
        m_reason->setText(m_model->lossReason);
    m_lossButton->setText(m_model->lossButtonText());
    m_lossButton->setAccessibleName(m_model->lossButtonText());
    // Depends on busy() and not on actionsOpen(), so the button can be pressed while the loss
    // fields are locked. Its label comes from the model and says what the press will do.
    m_lossButton->setEnabled(!busy && !m_childOpen);
    m_close->setEnabled(!busy);
    m_reconcile->setEnabled(open && loaded);
    m_refresh->setEnabled(!busy);
}

// The function is taken by value so that it lives in this coroutine until the child closes. A
// lambda that is itself a coroutine, as in setUp(), reads its captures from that copy after each
// wait.
QCoro::Task<> BatchStockDialog::overThis(std::function<QCoro::Task<>()> open)
{
    const QPointer<BatchStockDialog> self(this);
    // Keeps the model alive through the last wait, during which the dialog may be destroyed.
    const std::shared_ptr<BatchStockModel> model = m_model;
    // Set before the child opens, so the redraw disables the actions and hold(), reconcile() and
    // setUp() turn away a second request.
    m_childOpen = true;
    redraw();
    QCoro::Task<> running = open();
    co_await std::move(running);
    // If the dialog went while the child was open, there is nothing left to redraw and no list to
    // load.
    if (!self)
        co_return;
    m_childOpen = false;
    redraw();
    // Whatever the dialog did, the list is read again.
    QCoro::Task<> loading = model->load();
    co_await std::move(loading);
}

void BatchStockDialog::hold(Json batch)
{
    // The buttons show the state of the last redraw, so the current state is asked again before
    // anything opens.
    if (!m_model->actionsOpen() || m_childOpen)
        return;
    overThis([this, batch] { return runHoldDialog(this, m_model->api(), batch); });
}

void BatchStockDialog::reconcile()
{
    if (!m_model->actionsOpen() || m_childOpen || !m_model->batches())
        return;
    // overThis() calls the lambda before its first wait, so the list checked above is still there
    // when it is read.
    overThis([this] { return runReconcileDialog(this, m_model->api(), m_model->itemId(), *m_model->batches()); });
}

void BatchStockDialog::setUp()
{
    // Asks only that the model is not busy, without actionsOpen(), the same condition under which
    // redraw() enables the button.
    if (m_model->busy() || m_childOpen)
        return;
    // Wraps a task that yields a bool in one that yields nothing, as overThis() expects. The
    // answer is dropped because the list is loaded again either way.
    overThis([this]() -> QCoro::Task<> {
        QCoro::Task<bool> settingUp = showInitialBatchSetUp(this, m_model->api(), m_model->item(), m_model->describe());
        co_await std::move(settingUp);
    });
}

}  // namespace

QCoro::Task<> showBatchStock(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe)
{
    // Without an API or a context the task completes at once and no dialog opens.
    if (!api || !context)
        co_return;
    auto *dialog = new BatchStockDialog(context, std::move(api), std::move(item), std::move(describe));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Taken before the dialog runs, because the dialog deletes itself on closing and must not be
    // asked for it later.
    const std::shared_ptr<BatchStockModel> model = dialog->model();
    QCoro::Task<int> running = dialog->run();
    // Started after the dialog and not awaited, so the progress bar can show meanwhile. The task
    // as a whole completes when the dialog closes, not when the list arrives.
    model->load();
    co_await std::move(running);
}
