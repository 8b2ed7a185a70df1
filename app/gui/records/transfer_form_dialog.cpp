/*
 * Lets the user draft a stock transfer between two branches and posts it. showTransferForm() loads
 * branches and products, builds a TransferFormState from them and opens the dialog on it. The
 * fields write into that shared state, and rebuildLines() makes the product rows from it whenever
 * a line is added or removed. save() checks the state, asks for serial numbers where a product
 * needs them, posts the body and calls onSaved. It holds its own reference to the state, so it can
 * finish after the dialog has closed.
 */
#include "gui/records/transfer_form_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/records/transfer_form_state.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "gui/kit/apply_theme.h"
#include "base/net/http_address.h"
#include "base/session/session.h"
#include "gui/kit/message_bar.h"
#include "gui/service/stock_serial_picker.h"
#include "gui/records/records_icons.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"

namespace {

const QString Note = QStringLiteral(
    "Save creates a draft. Dispatch when stock leaves; receive when it arrives. Tracked stock uses the earliest "
    "unexpired, released batches automatically. Batch numbers and expiry dates travel with the stock.");

// "Transfer stock between branches". Closes on a click outside even while it saves: the save
// goes on with its state and still reports to onSaved.
class TransferFormDialog : public SheetDialog {
public:
    TransferFormDialog(QWidget *context, std::shared_ptr<Api> api, std::shared_ptr<TransferFormState> state,
                       std::function<void()> onSaved, DescribeFunction describe)
        : SheetDialog(context), m_api(std::move(api)), m_state(std::move(state)), m_onSaved(std::move(onSaved)),
          m_describe(std::move(describe))
    {
        setObjectName(QStringLiteral("transfer-form"));
        setWindowTitle(QStringLiteral("Transfer stock between branches"));
        // No dismiss guard is set either, so Escape and the window's close button also work during
        // a save.
        setClosesOnOutsideTap(true);
        const AppTheme theme = themeOf(context);
        auto *outer = new QVBoxLayout(this);
        m_source = branchChoice(QStringLiteral("From branch"), outer, [this](const QString &id) { m_state->source = id; });
        m_destination =
            branchChoice(QStringLiteral("To branch"), outer, [this](const QString &id) { m_state->destination = id; });
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(m_scroll, 1);
        m_add = new QPushButton(QStringLiteral("Add another product"), this);
        m_add->setAccessibleName(m_add->text());
        m_add->setIcon(recordsIcon(RecordsIcon::Add, theme.text));
        m_add->setProperty(ThemeRole::ButtonVariant, "outlined");
        m_add->setAutoDefault(false);
        // The state changes first and the rows are then made from it, so the state remains the one
        // source of the lines.
        connect(m_add, &QPushButton::clicked, this, [this] {
            m_state->addLine();
            rebuildLines();
        });
        outer->addWidget(m_add, 0, Qt::AlignLeft);
        auto *note = new QLabel(Note, this);
        note->setWordWrap(true);
        outer->addWidget(note);
        m_error = dialog_parts::errorLine(this, QStringLiteral("transfer-error"));
        outer->addWidget(m_error);
        auto *buttons = new QDialogButtonBox(this);
        m_cancel = dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text");
        m_save = dialog_parts::addButton(buttons, QStringLiteral("Save draft"), QDialogButtonBox::AcceptRole);
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
        connect(m_save, &QPushButton::clicked, this, [this] { save(); });
        outer->addWidget(buttons);
        // Must come after the widgets above: it fills m_scroll and ends in redraw(), which uses
        // the branch boxes, the error line and the buttons.
        rebuildLines();
        resize(620, 600);
    }

    QCoro::Task<> save();

private:
    QComboBox *branchChoice(const QString &label, QVBoxLayout *column, std::function<void(const QString &)> changed);
    void rebuildLines();
    void redraw();

    std::shared_ptr<Api> m_api;
    // Shared and not owned by the dialog alone, because a running save() still needs it after the
    // dialog is deleted.
    std::shared_ptr<TransferFormState> m_state;
    std::function<void()> m_onSaved;
    DescribeFunction m_describe;
    QComboBox *m_source = nullptr;
    QComboBox *m_destination = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_add = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    // Widgets of the current rows that redraw() disables during a save. The pointers turn null by
    // themselves when a row is deleted.
    QList<QPointer<QWidget>> m_lockable;
};

// Builds one captioned branch box and reports the chosen branch id through changed. The object
// name is picked by comparing the label, so a new wording of "From branch" has to be changed here
// too.
QComboBox *TransferFormDialog::branchChoice(const QString &label, QVBoxLayout *column,
                                            std::function<void(const QString &)> changed)
{
    auto *caption = new QLabel(label, this);
    auto *box = new QComboBox(this);
    box->setObjectName(label == QLatin1String("From branch") ? QStringLiteral("transfer-source")
                                                             : QStringLiteral("transfer-destination"));
    box->setAccessibleName(label);
    caption->setBuddy(box);
    for (const Json &branch : m_state->branches())
        box->addItem(json::textAt(branch, "name"), json::textAt(branch, "id"));
    // Adding the first item selects it without an activated signal. Without this reset the box
    // would show a branch that the state was never told about.
    box->setCurrentIndex(-1);
    connect(box, &QComboBox::activated, this, [box, changed](int index) { changed(box->itemData(index).toString()); });
    column->addWidget(caption);
    column->addWidget(box);
    return box;
}

void TransferFormDialog::rebuildLines()
{
    // The old rows are about to go; the new ones add their widgets below.
    m_lockable.clear();
    const AppTheme theme = themeOf(this);
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    for (qsizetype index = 0; index < m_state->lines.size(); ++index) {
        const TransferFormState::Line &line = m_state->lines.at(index);
        auto *row = new QWidget(content);
        row->setObjectName(QStringLiteral("transfer-line-%1").arg(index));
        auto *cells = new QHBoxLayout(row);
        cells->setContentsMargins(0, 0, 0, 0);
        auto *product = new SearchableRecordPicker(QStringLiteral("Product"), line.product, m_state->products(),
                                                   &TransferFormState::productText, {}, row);
        product->setObjectName(QStringLiteral("line-product"));
        // Stores the id in the state and then sets it on the picker as its value. The bounds check
        // keeps a late call from writing past the end after lines were removed.
        product->setOnChanged([this, product, index](const QString &id) {
            if (index < m_state->lines.size())
                m_state->lines[index].product = id;
            product->setValue(id);
        });
        cells->addWidget(product, 3, Qt::AlignBottom);
        auto *quantityColumn = new QVBoxLayout;
        auto *quantityLabel = new QLabel(QStringLiteral("Quantity"), row);
        auto *quantity = new QLineEdit(line.quantity, row);
        quantity->setObjectName(QStringLiteral("line-quantity"));
        quantity->setAccessibleName(QStringLiteral("Quantity"));
        quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        quantityLabel->setBuddy(quantity);
        // Stores the text as typed, without parsing it; save() turns it into a number only where
        // serials have to be chosen.
        connect(quantity, &QLineEdit::textEdited, this, [this, index](const QString &text) {
            if (index < m_state->lines.size())
                m_state->lines[index].quantity = text;
        });
        quantityColumn->addWidget(quantityLabel);
        quantityColumn->addWidget(quantity);
        cells->addLayout(quantityColumn, 1);
        m_lockable.append(product);
        // A single remaining line gets no remove button, so the form cannot be emptied of lines.
        if (m_state->lines.size() > 1) {
            auto *remove = new QToolButton(row);
            remove->setIcon(recordsIcon(RecordsIcon::Clear, theme.text));
            remove->setToolTip(QStringLiteral("Remove product"));
            remove->setAccessibleName(QStringLiteral("Remove product"));
            connect(remove, &QToolButton::clicked, this, [this, index] {
                m_state->removeLine(index);
                rebuildLines();
            });
            cells->addWidget(remove, 0, Qt::AlignBottom);
            m_lockable.append(remove);
        }
        column->addWidget(row);
    }
    column->addStretch(1);
    // takeWidget() passes ownership of the old content to the caller, hence the delete. On the
    // first call there is none and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // New widgets start out enabled, so the saving state has to be applied to them as well.
    redraw();
}

// Applies the state's saving flag and error to the widgets. It reads both from m_state, so callers
// set them there first.
void TransferFormDialog::redraw()
{
    const bool saving = m_state->saving;
    m_source->setEnabled(!saving);
    m_destination->setEnabled(!saving);
    for (const QPointer<QWidget> &widget : std::as_const(m_lockable)) {
        if (widget)
            widget->setEnabled(!saving);
    }
    // Adding and removing lines is locked during a save because save() walks the lines by index
    // and waits in between.
    m_add->setEnabled(!saving);
    dialog_parts::showError(m_error, m_state->error);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving…") : QStringLiteral("Save draft"));
    m_save->setAccessibleName(m_save->text());
}

QCoro::Task<> TransferFormDialog::save()
{
    if (m_state->saving)
        co_return;
    // The save belongs to the state, not to the dialog, which a click outside may close meanwhile.
    const QPointer<TransferFormDialog> self(this);
    // These copies live in the coroutine, so the code after a wait uses them in place of the
    // members, which go away with the dialog.
    const std::shared_ptr<TransferFormState> state = m_state;
    const std::shared_ptr<Api> api = m_api;
    const std::function<void()> onSaved = m_onSaved;
    const DescribeFunction describe = m_describe;
    // Asked before the saving flag is set, so a refused form stays editable with its message and
    // sends nothing.
    if (const std::optional<QString> refusal = state->refusal()) {
        state->error = *refusal;
        redraw();
        co_return;
    }
    state->saving = true;
    state->error.clear();
    redraw();
    std::exception_ptr failure;
    try {
        // Goes through the lines one at a time and waits for each serial picker to close. With
        // three lines of which only the second is serial tracked, one picker opens.
        for (qsizetype index = 0; index < state->lines.size(); ++index) {
            TransferFormState::Line &line = state->lines[index];
            const std::optional<Json> product = state->product(*line.product);
            if (!product || !TransferFormState::serialTracked(*product)) {
                // Drops serials left from an earlier attempt, when the line may have held a
                // different, tracked product.
                line.serials.reset();
                continue;
            }
            const int units = TransferFormState::wholeUnits(line.quantity);
            // The serial picker needs the dialog to open over, so the save goes no further once
            // that is gone.
            if (!self)
                co_return;
            QCoro::Task<std::optional<QStringList>> choosing = selectStockSerials(
                self, api, *state->source, *line.product, units,
                QStringLiteral("Transfer serials · ") + json::textAt(*product, "name"));
            const std::optional<QStringList> chosen = co_await std::move(choosing);
            // Leaving the picker without a choice calls off the whole save before anything is
            // posted. The next attempt starts at the first line and asks for all serials again.
            if (!chosen) {
                state->saving = false;
                if (self)
                    redraw();
                co_return;
            }
            // Looks the line up again by index, since the reference taken before the wait would
            // dangle if the list had changed meanwhile.
            if (index < state->lines.size())
                state->lines[index].serials = *chosen;
        }
        // The body is built only here, after the loop, so that it is made from lines that already
        // hold their serials.
        QCoro::Task<Json> posting = api->writeRecord("POST", http::apiPath({QStringLiteral("transfers")}), state->body());
        co_await std::move(posting);
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared for success and failure alike, and on the state, so it needs no dialog.
    state->saving = false;
    if (failure) {
        // A failure is reported in the dialog, so once that has closed the error is not shown.
        if (self) {
            state->error = describe(failure);
            redraw();
        }
        co_return;
    }
    // Only closing needs the dialog. The callback below runs even when a click outside closed it
    // during the request, so the caller still learns of the new draft.
    if (self)
        finish(QDialog::Accepted);
    // Calling an empty std::function throws, so a caller that passes none is allowed for here.
    if (onSaved)
        onSaved();
}

}  // namespace

QCoro::Task<> showTransferForm(QWidget *context, std::shared_ptr<Api> api, std::function<void()> onSaved,
                               DescribeFunction describe)
{
    if (!api)
        co_return;
    // The page can be destroyed during the waits below; from here on it is reached through this
    // pointer and not through context.
    const QPointer<QWidget> page(context);
    Json branches;
    try {
        QCoro::Task<Json> loadingBranches = api->list(http::apiPath({QStringLiteral("branches")}));
        branches = co_await std::move(loadingBranches);
        QCoro::Task<CompactList> loadingProducts = api->compactList(http::apiPath({QStringLiteral("products")}),
                                                                    Session::productColumns());
        const CompactList all = co_await std::move(loadingProducts);
        // Made on a worker: the products offered are sifted from a catalogue of any size.
        QFuture<std::shared_ptr<TransferFormState>> making = QtConcurrent::run([branches = std::move(branches), all]() mutable {
            // Moving the branches out of the capture is what requires the lambda to be mutable.
            return std::make_shared<TransferFormState>(std::move(branches), all);
        });
        std::shared_ptr<TransferFormState> state = co_await making;
        // The form opens over the page, so without it the loaded data is simply dropped.
        if (!page)
            co_return;
        // The state can say that a form would be of no use; the user then gets that text as a
        // message and no dialog.
        if (const std::optional<QString> refusal = state->cannotOpen()) {
            message(page, *refusal);
            co_return;
        }
        auto *dialog = new TransferFormDialog(page, api, state, std::move(onSaved), describe);
        // The dialog deletes itself when closed, while a save in progress keeps the state through
        // its own pointer.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QCoro::Task<int> running = dialog->run();
        // The result is not used, because a successful save is reported through onSaved.
        co_await std::move(running);
    } catch (...) {
        // Failures of either request arrive here and are shown on the page, if it still exists.
        // Those of the save do not: save() catches them itself and shows them in the dialog.
        if (page)
            message(page, describe(std::current_exception()));
    }
}
