/*
 * Shows a form that splits an item's existing stock into batches and waits for the outcome. The
 * model holds the rows, the busy state and the error; the widgets are a view that writes edits
 * straight back to it. rebuild() makes the branch sections anew, while redraw() updates texts,
 * visibility and enabled states, and the model's changed hook leads to redraw(). The entry
 * function starts the dialog, then the load, and returns once the dialog has finished.
 */
#include "gui/catalogue/initial_batch_dialog.h"

#include "gui/catalogue/form_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/catalogue/initial_batch_model.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "gui/kit/question_dialog.h"
#include "gui/records/date_pickers.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"

namespace {

QPushButton *flatButton(const QString &text, QWidget *parent, const char *variant = "text")
{
    auto *button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    // Qt makes push buttons inside a QDialog auto-default, so without this Enter in a text field
    // could press one of them, such as "Remove row".
    button->setAutoDefault(false);
    button->setProperty(ThemeRole::ButtonVariant, variant);
    return button;
}

// The initial set-up over an InitialBatchModel. The branch sections are made again when rows
// come or go or an expiry changes; every typed text lives in the model's rows.
class InitialBatchDialog : public SheetDialog {
public:
    InitialBatchDialog(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe);
    // save() and the entry function hold their own references, so the model can outlive the dialog
    // and has to be told that its view is gone.
    ~InitialBatchDialog() override { m_model->close(); }

    const std::shared_ptr<InitialBatchModel> &model() const { return m_model; }

private:
    void rebuild();
    void redraw();
    QWidget *rowCard(const InitialBatchRow &row, QWidget *parent);
    QCoro::Task<> pickExpiry(int key);
    QCoro::Task<> save();

    std::shared_ptr<InitialBatchModel> m_model;
    QLabel *m_error = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_sections = nullptr;
    QVBoxLayout *m_sectionsColumn = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    // The widgets redraw() disables while the model is busy. rebuild() empties the list before it
    // drops the sections, and the QPointer turns null if a widget is destroyed earlier.
    QList<QPointer<QWidget>> m_inputs;
    // Key of the row just added; the rowCard() call for that key moves the focus there and clears
    // this.
    std::optional<int> m_focusRow;
    // True once the sections were built from loaded stock rows; until then redraw() hands over to
    // rebuild() as soon as rows exist.
    bool m_built = false;
};

InitialBatchDialog::InitialBatchDialog(QWidget *context, std::shared_ptr<Api> api, Json item,
                                       DescribeFunction describe)
    : SheetDialog(context)
{
    // The model keeps the hooks and may outlive the dialog, so they capture a pointer that turns
    // null instead of a bare this.
    const QPointer<InitialBatchDialog> self(this);
    InitialBatchModel::Hooks hooks;
    hooks.changed = [self] {
        if (self)
            self->redraw();
    };
    hooks.confirmEnable = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        QCoro::Task<bool> asking = askQuestion(
            self, {QStringLiteral("Enable batch tracking?"),
                   QStringLiteral("This classifies existing stock without changing its quantity or buying cost. Future "
                                  "receipts need batch details. Batch tracking cannot be switched off after setup. "
                                  "Verify every batch and expiry date."),
                   QStringLiteral("Enable tracking")});
        const bool confirmed = co_await std::move(asking);
        // The dialog may be destroyed while the question is open; a "yes" then counts as no.
        co_return confirmed && self;
    };
    // Made before the widgets, because the title, the dismiss guard and the confirm label all read
    // from it.
    m_model = std::make_shared<InitialBatchModel>(std::move(api), std::move(item), std::move(describe), std::move(hooks));

    setObjectName(QStringLiteral("initial-batch-dialog"));
    const QString title = QStringLiteral("Set up batches · ") + m_model->itemName();
    setWindowTitle(title);
    setAccessibleName(title);
    // Refuses under the same condition as the Cancel handler: while the model is busy.
    setDismissGuard([this] { return !m_model->busy(); });

    auto *outer = new QVBoxLayout(this);
    QWidget *content = nullptr;
    QVBoxLayout *column = form_sheet::scrollingColumn(this, outer, &content);
    column->addWidget(form_sheet::text(QStringLiteral("Divide stock already owned into batches. Use base stock units. This is "
                                             "not a stock receipt. Zero-stock branches need no rows; expired batches "
                                             "may be recorded but cannot be sold."),
                              content));
    m_progress = new QProgressBar(content);
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Loading stock balances"));
    column->addWidget(m_progress);
    m_error = dialog_parts::errorLine(content, QStringLiteral("initial-batch-error"));
    column->addWidget(m_error);
    m_sections = new QWidget(content);
    m_sectionsColumn = new QVBoxLayout(m_sections);
    m_sectionsColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_sections);
    column->addStretch(1);
    // save() returns a task that is dropped here. A QCoro task starts at once and runs on without
    // its handle, which is why save() has to guard itself against the dialog going away.
    const form_sheet::Buttons buttons = form_sheet::cancelAndConfirm(
        this, outer, m_model->confirmLabel(), [this] { return m_model->busy(); }, [this] { save(); });
    m_cancel = buttons.cancel;
    m_confirm = buttons.confirm;
    m_confirm->setObjectName(QStringLiteral("initial-batch-confirm"));
    if (context)
        applyTheme(this, themeOf(context));
    // First drawing, before the load starts. The progress bar, error line and both buttons must
    // exist by now, since redraw() uses them without a null check.
    redraw();
    resize(600, 500);
}

QWidget *InitialBatchDialog::rowCard(const InitialBatchRow &row, QWidget *parent)
{
    // The handlers for the fields keep the model and the row's key, not the row itself. Rows come
    // and go, so a reference could dangle; each handler looks its row up by key and writes nothing
    // if it is gone.
    const std::shared_ptr<InitialBatchModel> model = m_model;
    const int key = row.key;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("initial-batch-row-%1").arg(key));
    setThemeRole(card, "card");
    auto *column = new QVBoxLayout(card);

    auto *number = new QLineEdit(row.batchNumber, card);
    number->setObjectName(QStringLiteral("batch-number"));
    number->setMaxLength(InitialBatchModel::LongestBatchNumber);
    addLabelled(column, QStringLiteral("Batch number / reference"), number);
    // For "LOT-7" the counter starts with "5/", followed by the limit; the edit handler below
    // keeps it in step with the typing.
    auto *counter = new QLabel(QStringLiteral("%1/%2").arg(row.batchNumber.size()).arg(InitialBatchModel::LongestBatchNumber),
                               card);
    counter->setAlignment(Qt::AlignRight);
    column->addWidget(counter);
    // textEdited is emitted for the user's typing and not for setText(), so filling the field from
    // the model never writes back.
    connect(number, &QLineEdit::textEdited, this, [model, key, counter](const QString &text) {
        if (InitialBatchRow *target = model->row(key))
            target->batchNumber = text;
        counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(InitialBatchModel::LongestBatchNumber));
    });
    m_inputs.append(number);
    // An empty optional equals no key, so ordinary rebuilds leave the focus alone.
    if (m_focusRow == key) {
        number->setFocus();
        m_focusRow.reset();
    }

    auto *quantity = new QLineEdit(row.quantity, card);
    quantity->setObjectName(QStringLiteral("batch-quantity"));
    // The hint steers on-screen keyboards and checks nothing; the row keeps the quantity as the
    // text that was typed.
    quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addLabelled(column, QStringLiteral("Quantity in this batch"), quantity);
    connect(quantity, &QLineEdit::textEdited, this, [model, key](const QString &text) {
        if (InitialBatchRow *target = model->row(key))
            target->quantity = text;
    });
    m_inputs.append(quantity);

    auto *expiryLine = new QHBoxLayout;
    // A row with the expiry 31 March 2030 reads "Expiry: 2030-03-31". The label is fixed when the
    // card is made, which is why a changed expiry needs rebuild() and not just redraw().
    auto *expiry = flatButton(row.expiry ? QStringLiteral("Expiry: ") + row.expiry->toString(Qt::ISODate)
                                         : QStringLiteral("Set expiry date"),
                              card, "outlined");
    expiry->setObjectName(QStringLiteral("batch-expiry"));
    connect(expiry, &QPushButton::clicked, this, [this, key] { pickExpiry(key); });
    expiryLine->addWidget(expiry);
    m_inputs.append(expiry);
    if (row.expiry) {
        auto *clear = flatButton(QStringLiteral("Clear expiry"), card);
        clear->setObjectName(QStringLiteral("batch-clear-expiry"));
        connect(clear, &QPushButton::clicked, this, [this, key] {
            if (InitialBatchRow *target = m_model->row(key); target && !m_model->busy()) {
                target->expiry.reset();
                rebuild();
            }
        });
        expiryLine->addWidget(clear);
        m_inputs.append(clear);
    }
    expiryLine->addStretch(1);
    column->addLayout(expiryLine);

    auto *held = new QCheckBox(QStringLiteral("Quarantined — block sale"), card);
    held->setObjectName(QStringLiteral("batch-quarantined"));
    held->setAccessibleName(held->text());
    held->setChecked(row.quarantined);
    connect(held, &QCheckBox::toggled, this, [model, key](bool on) {
        if (InitialBatchRow *target = model->row(key))
            target->quarantined = on;
    });
    column->addWidget(held);
    m_inputs.append(held);

    auto *remove = flatButton(QStringLiteral("Remove row"), card);
    remove->setObjectName(QStringLiteral("batch-remove-row"));
    connect(remove, &QPushButton::clicked, this, [this, key] {
        if (m_model->busy())
            return;
        m_model->removeRow(key);
        rebuild();
    });
    column->addWidget(remove, 0, Qt::AlignLeft);
    m_inputs.append(remove);
    return card;
}

void InitialBatchDialog::rebuild()
{
    m_inputs.clear();
    // takeAt(0) hands over the first item and moves the others up, so the loop ends when the
    // layout is empty. The item now belongs to this code and is deleted below, separately from its
    // widget.
    while (QLayoutItem *item = m_sectionsColumn->takeAt(0)) {
        if (QWidget *gone = item->widget()) {
            // rebuild() often runs inside the click handler of a button in this very section, so
            // the section must not be destroyed yet. deleteLater() waits for the event loop, and
            // hiding takes it off the screen meanwhile.
            gone->hide();
            gone->deleteLater();
        }
        delete item;
    }
    const std::optional<Json> &stockRows = m_model->stockRows();
    if (stockRows) {
        const QString unit = m_model->unit();
        for (const Json &stock : *stockRows) {
            const QString branch = json::textAt(stock, "branch");
            auto *section = new QWidget(m_sections);
            section->setObjectName(QStringLiteral("initial-batch-branch-") + branch);
            auto *column = new QVBoxLayout(section);
            column->setContentsMargins(0, 0, 0, 0);
            // With the label "Main", the quantity "12" and the unit "bottle" this reads "Main ·
            // Current stock: 12 bottle".
            auto *heading = form_sheet::text(json::textAt(stock, "branch_label") + QStringLiteral(" · Current stock: ")
                                        + json::textAt(stock, "quantity") + QLatin1Char(' ') + unit,
                                    section);
            QFont bold = heading->font();
            bold.setBold(true);
            heading->setFont(bold);
            column->addWidget(heading);
            for (const InitialBatchRow &row : m_model->rowsOf(branch))
                column->addWidget(rowCard(row, section));
            auto *add = flatButton(QStringLiteral("Add batch for this branch"), section, "outlined");
            add->setObjectName(QStringLiteral("batch-add-row"));
            add->setToolTip(json::textAt(stock, "branch_label"));
            connect(add, &QPushButton::clicked, this, [this, branch] {
                if (m_model->busy())
                    return;
                m_model->addRow(branch);
                // Takes the last row as the new one, so it relies on addRow() appending. It must
                // be set before rebuild(), which creates the card that takes the focus.
                m_focusRow = m_model->rows().last().key;
                rebuild();
            });
            column->addWidget(add, 0, Qt::AlignLeft);
            m_inputs.append(add);
            m_sectionsColumn->addWidget(section);
        }
    }
    // Must be set before redraw(): with rows present and this still false, redraw() would call
    // rebuild() again without end.
    m_built = stockRows.has_value();
    redraw();
}

void InitialBatchDialog::redraw()
{
    // The first redraw after the balances arrive lands here. rebuild() finishes with a redraw() of
    // its own, so returning skips no update.
    if (!m_built && m_model->stockRows()) {
        rebuild();
        return;
    }
    const bool busy = m_model->busy();
    // The bar shows until there are either rows or an error, so a failed load does not leave it
    // running beside the message.
    m_progress->setVisible(!m_model->stockRows() && !m_model->error());
    dialog_parts::showError(m_error, m_model->error().value_or(QString()));
    for (const QPointer<QWidget> &widget : std::as_const(m_inputs)) {
        if (widget)
            widget->setEnabled(!busy);
    }
    m_cancel->setEnabled(!busy);
    m_confirm->setText(m_model->confirmLabel());
    m_confirm->setAccessibleName(m_model->confirmLabel());
    m_confirm->setEnabled(m_model->canSave());
}

QCoro::Task<> InitialBatchDialog::pickExpiry(int key)
{
    const InitialBatchRow *row = m_model->row(key);
    if (!row || m_model->busy())
        co_return;
    const QPointer<InitialBatchDialog> self(this);
    // row is used only up to this point. After the await below it may no longer be valid, so the
    // row is looked up again by its key.
    const QDate initial = row->expiry.value_or(QDate::currentDate());
    QCoro::Task<std::optional<QDate>> picking =
        pickDate(this, InitialBatchModel::FirstExpiry, InitialBatchModel::LastExpiry, initial);
    const std::optional<QDate> picked = co_await std::move(picking);
    // While the picker was open the dialog may have gone, the user may have cancelled, or a
    // request may have started; in each case the expiry stays as it was.
    if (!self || !picked || m_model->busy())
        co_return;
    if (InitialBatchRow *target = m_model->row(key)) {
        target->expiry = *picked;
        rebuild();
    }
}

QCoro::Task<> InitialBatchDialog::save()
{
    const QPointer<InitialBatchDialog> self(this);
    // Keeps the model alive for the rest of this coroutine even if the dialog is destroyed during
    // the request.
    const std::shared_ptr<InitialBatchModel> model = m_model;
    QCoro::Task<bool> saving = model->save();
    const bool tracking = co_await std::move(saving);
    // A false result leaves the dialog open with the rows as typed, so the user can correct them
    // and try again.
    if (self && tracking)
        finish(QDialog::Accepted);
}

}  // namespace

QCoro::Task<bool> showInitialBatchSetUp(QWidget *context, std::shared_ptr<Api> api, Json item,
                                        DescribeFunction describe)
{
    if (!api || !context)
        co_return false;
    auto *dialog = new InitialBatchDialog(context, std::move(api), std::move(item), std::move(describe));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::shared_ptr<InitialBatchModel> model = dialog->model();
    // The dialog is started before load() and awaited after it, so loading begins with the sheet
    // already running and its progress or error has a place to appear.
    QCoro::Task<int> running = dialog->run();
    model->load();
    co_return co_await std::move(running) == QDialog::Accepted;
}
