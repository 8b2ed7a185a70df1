/*
 * Loads the branches, then lets the user describe several variations of one product and saves them
 * together. VariantFormState holds the text, the rows and the saving and locked flags, while the
 * dialog only mirrors it. Edits go straight into the state, and after a change of rows or a save
 * step redraw() copies labels, error and enabled flags back to the widgets. showVariantForm()
 * waits for the branch list before it makes the dialog, and its answer is true only if save()
 * finished the dialog as accepted.
 */
#include "gui/catalogue/variant_form.h"

#include "gui/catalogue/form_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/catalogue/variant_form_state.h"
#include "base/net/api.h"
#include "base/net/http_address.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/labelled.h"
#include "gui/kit/message_bar.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"

namespace {

// The variations dialog over a VariantFormState. Every edit is written into the state at once;
// the row cards are made again when a row comes or goes, each from its own row's text.
class VariantDialog : public SheetDialog {
public:
    VariantDialog(QWidget *context, std::shared_ptr<Api> api, std::shared_ptr<VariantFormState> state);

    QCoro::Task<> save();

private:
    // Returns the field so that the caller can go on with it, for instance to give it the focus.
    // The number flag only hints at a keyboard layout and rejects no text.
    QLineEdit *input(const QString &label, const QString &text, std::function<void(const QString &)> changed,
                     QVBoxLayout *column, bool number = false);
    QVBoxLayout *pair(QVBoxLayout *column);
    void buildRows();
    void addCard(const VariantRow &row, int number, bool removable);
    void redraw();

    std::shared_ptr<Api> m_api;
    std::shared_ptr<VariantFormState> m_state;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_rowsColumn = nullptr;
    QWidget *m_rowsHolder = nullptr;
    QPushButton *m_addRow = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    // Inputs shared by all variations. They are made once in the constructor, so this list is not
    // cleared when the rows are rebuilt.
    QList<QPointer<QWidget>> m_inputs;
    // These two lists belong to the current row cards, and buildRows() empties them before it
    // makes new ones. QPointer lets redraw() skip a widget that is already gone.
    QList<QPointer<QWidget>> m_rowInputs;
    QList<QPointer<QWidget>> m_removeButtons;
};

VariantDialog::VariantDialog(QWidget *context, std::shared_ptr<Api> api, std::shared_ptr<VariantFormState> state)
    : SheetDialog(context), m_api(std::move(api)), m_state(std::move(state))
{
    setObjectName(QStringLiteral("variant-dialog"));
    const QString title = QStringLiteral("Add product sizes and colours");
    setWindowTitle(title);
    setAccessibleName(title);
    // Answers false while a save is running, in line with redraw(), which disables the cancel
    // button for the same time.
    setDismissGuard([this] { return !m_state->saving(); });

    auto *outer = new QVBoxLayout(this);
    QVBoxLayout *column = form_sheet::scrollingColumn(this, outer, &m_content);
    m_content->setMaximumWidth(700);
    m_content->setMinimumWidth(560);
    // A plain pointer is enough for the handlers below: m_state keeps the object alive while the
    // dialog exists, and the dialog is the context of the connections.
    VariantFormState *s = m_state.get();

    column->addWidget(form_sheet::text(QStringLiteral("Each row becomes its own product with a separate stock balance. Shared "
                                             "prices below apply initially; you can edit each variation later."),
                              m_content));
    input(QStringLiteral("Product name (for example Classic jeans)"), s->name, [s](const QString &t) { s->name = t; },
          column)
        ->setFocus();
    input(QStringLiteral("Shared style code (for example JEANS-01)"), s->styleCode,
          [s](const QString &t) { s->styleCode = t; }, column);
    // Four pair() calls give two rows: selling price and lowest price fill the first, so the third
    // call finds it full and opens another for buying price and alert quantity.
    QVBoxLayout *prices = pair(column);
    input(QStringLiteral("Selling price per unit"), s->sellingPrice, [s](const QString &t) { s->sellingPrice = t; },
          prices, true);
    input(QStringLiteral("Lowest allowed price"), s->minimumPrice, [s](const QString &t) { s->minimumPrice = t; },
          pair(column), true);
    // The two pairs side by side: each pair() adds a column to the same row.
    QVBoxLayout *costs = pair(column);
    input(QStringLiteral("Buying price per unit"), s->buyingPrice, [s](const QString &t) { s->buyingPrice = t; },
          costs, true);
    input(QStringLiteral("Low stock alert quantity"), s->reorderLevel, [s](const QString &t) { s->reorderLevel = t; },
          pair(column), true);
    input(QStringLiteral("Tax rate (%)"), s->taxRate, [s](const QString &t) { s->taxRate = t; }, column, true);

    auto *inclusive = new QCheckBox(QStringLiteral("Selling price includes tax"), m_content);
    inclusive->setObjectName(QStringLiteral("variant-tax-inclusive"));
    inclusive->setAccessibleName(inclusive->text());
    inclusive->setChecked(s->taxInclusive);
    connect(inclusive, &QCheckBox::toggled, this, [s](bool on) { s->taxInclusive = on; });
    column->addWidget(inclusive);
    m_inputs.append(inclusive);
    auto *bargain = new QCheckBox(QStringLiteral("Allow discounts down to the lowest price"), m_content);
    bargain->setObjectName(QStringLiteral("variant-bargainable"));
    bargain->setAccessibleName(bargain->text());
    bargain->setChecked(s->bargainable);
    connect(bargain, &QCheckBox::toggled, this, [s](bool on) { s->bargainable = on; });
    column->addWidget(bargain);
    m_inputs.append(bargain);

    auto *branch = new QComboBox(m_content);
    branch->setObjectName(QStringLiteral("variant-branch"));
    for (const Json &record : s->branches())
        branch->addItem(json::textAt(record, "name"), json::textAt(record, "id"));
    // Index -1 leaves the box without a selection. It results from an unset branch and also from
    // an id that findData() does not find in the list.
    branch->setCurrentIndex(s->branch ? branch->findData(*s->branch) : -1);
    // activated comes only from a user's choice, so selecting an entry in code does not write to
    // the state.
    connect(branch, &QComboBox::activated, this, [s, branch](int index) {
        if (index >= 0)
            s->branch = branch->itemData(index).toString();
    });
    addLabelled(column, QStringLiteral("Branch for optional opening stock"), branch);
    m_inputs.append(branch);

    m_rowsHolder = new QWidget(m_content);
    m_rowsColumn = new QVBoxLayout(m_rowsHolder);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rowsHolder);

    m_addRow = new QPushButton(QStringLiteral("Add another size or colour"), m_content);
    m_addRow->setObjectName(QStringLiteral("variant-add-row"));
    m_addRow->setAccessibleName(m_addRow->text());
    m_addRow->setProperty(ThemeRole::ButtonVariant, "outlined");
    m_addRow->setAutoDefault(false);
    // The state is asked again here, so a click cannot add a row the state does not allow,
    // whatever the button shows.
    connect(m_addRow, &QPushButton::clicked, this, [this] {
        if (!m_state->canAddRow())
            return;
        m_state->addRow();
        // The first row gains its remove button with the second; otherwise the new card is
        // appended and the others stay as they are.
        if (m_state->rows().size() == 2)
            buildRows();
        else
            addCard(m_state->rows().last(), int(m_state->rows().size()), true);
        redraw();
    });
    column->addWidget(m_addRow, 0, Qt::AlignLeft);
    column->addWidget(form_sheet::text(QStringLiteral("Use a different code and barcode for each variation. Future deliveries "
                                             "are entered through Receive new stock."),
                              m_content));
    m_error = dialog_parts::errorLine(m_content, QStringLiteral("variant-error"));
    column->addWidget(m_error);
    column->addStretch(1);
    // Both callbacks read the state when they are called, so they follow a save that starts long
    // after this constructor has ended.
    const form_sheet::Buttons buttons = form_sheet::cancelAndConfirm(
        this, outer, m_state->confirmLabel(), [this] { return m_state->saving(); }, [this] { save(); });
    m_cancel = buttons.cancel;
    m_confirm = buttons.confirm;
    m_confirm->setObjectName(QStringLiteral("variant-confirm"));
    if (context)
        applyTheme(this, themeOf(context));
    // The cards must exist before redraw(), which applies the locked state to the inputs they
    // register.
    buildRows();
    redraw();
    resize(740, 680);
}

// Finds the open row by looking at the last item of the column, so nothing else may be added to
// the column between the two calls of a pair. Otherwise the second call would start a row of its
// own.
QVBoxLayout *VariantDialog::pair(QVBoxLayout *column)
{
    // Two inputs side by side: the first call of a pair opens a row, the second fills it.
    auto *last = column->count() > 0 ? qobject_cast<QHBoxLayout *>(column->itemAt(column->count() - 1)->layout())
                                     : nullptr;
    // A last item that is not a horizontal layout gives null, and a row with two halves is full.
    // In both cases a new row begins.
    if (!last || last->count() >= 2) {
        last = new QHBoxLayout;
        column->addLayout(last);
    }
    auto *half = new QVBoxLayout;
    last->addLayout(half, 1);
    return half;
}

QLineEdit *VariantDialog::input(const QString &label, const QString &text, std::function<void(const QString &)> changed,
                                QVBoxLayout *column, bool number)
{
    auto *field = new QLineEdit(text, m_content);
    field->setObjectName(QStringLiteral("input-") + label);
    if (number)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited fires for typing but not for setText(), so only the user's own edits reach the
    // state.
    connect(field, &QLineEdit::textEdited, this, [changed](const QString &typed) { changed(typed); });
    addLabelled(column, label, field);
    m_inputs.append(field);
    return field;
}

// Throws away the cards and makes them again from the state. No typed text is lost, because each
// edit was already stored in its row.
void VariantDialog::buildRows()
{
    m_rowInputs.clear();
    m_removeButtons.clear();
    while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            // The click being handled may come from a button inside this card, so deletion waits
            // for the event loop. Hiding it keeps the old card from showing until then.
            card->hide();
            card->deleteLater();
        }
        // takeAt() hands over the layout item but not the widget, so the item is deleted
        // separately.
        delete item;
    }
    // A single remaining row gets no remove button, so the form cannot be emptied through the
    // cards.
    const bool removable = m_state->rows().size() > 1;
    int number = 0;
    for (const VariantRow &row : m_state->rows())
        addCard(row, ++number, removable);
}

// The number is only for display and changes as rows go, while the key identifies the row. If
// variation 2 of 3 is removed, the third card is rebuilt as "Variation 2" but still edits the row
// with its old key.
void VariantDialog::addCard(const VariantRow &row, int number, bool removable)
{
    const std::shared_ptr<VariantFormState> state = m_state;
    const int key = row.key;
    auto *card = new QFrame(m_rowsHolder);
    card->setObjectName(QStringLiteral("variant-row-%1").arg(number));
    setThemeRole(card, "card");
    auto *column = new QVBoxLayout(card);
    auto *head = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Variation %1").arg(number), card);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    head->addWidget(heading, 1);
    if (removable) {
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("variant-remove"));
        remove->setText(QStringLiteral("✕"));
        remove->setToolTip(QStringLiteral("Remove variation"));
        remove->setAccessibleName(QStringLiteral("Remove variation %1").arg(number));
        // Captures the key and not the row reference, which may no longer be valid when the click
        // comes.
        connect(remove, &QToolButton::clicked, this, [this, key] {
            if (m_state->locked())
                return;
            m_state->removeRow(key);
            buildRows();
            redraw();
        });
        head->addWidget(remove);
        m_removeButtons.append(remove);
    }
    column->addLayout(head);
    // One helper serves every text member of the row through a member pointer. It captures by
    // reference because it is used only within addCard(), whereas the inner handler outlives this
    // call and so copies the state, key and member.
    const auto field = [&](const QString &label, QString VariantRow::*member, QVBoxLayout *into, bool numeric) {
        auto *edit = new QLineEdit(row.*member, card);
        edit->setObjectName(QStringLiteral("input-") + label);
        if (numeric)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The row is looked up at each edit, since adding or removing rows can move it. An edit
        // for a removed row finds nothing and is dropped.
        connect(edit, &QLineEdit::textEdited, this, [state, key, member](const QString &typed) {
            if (VariantRow *target = state->row(key))
                target->*member = typed;
        });
        addLabelled(into, label, edit);
        m_rowInputs.append(edit);
    };
    // Adds one line with two equal columns to the card and returns them left first. The quantity
    // field below goes straight into the card's column and takes the full width.
    const auto halves = [&] {
        auto *line = new QHBoxLayout;
        auto *left = new QVBoxLayout;
        auto *right = new QVBoxLayout;
        line->addLayout(left, 1);
        line->addLayout(right, 1);
        column->addLayout(line);
        return std::pair{left, right};
    };
    auto [sizeColumn, colourColumn] = halves();
    field(QStringLiteral("Size (for example 32 or XL)"), &VariantRow::size, sizeColumn, false);
    field(QStringLiteral("Colour (for example Black)"), &VariantRow::colour, colourColumn, false);
    auto [skuColumn, barcodeColumn] = halves();
    field(QStringLiteral("Unique product code (for example JEANS-BLK-32)"), &VariantRow::sku, skuColumn, false);
    field(QStringLiteral("Unique barcode (optional)"), &VariantRow::barcode, barcodeColumn, false);
    field(QStringLiteral("Opening quantity already owned (0 for none)"), &VariantRow::quantity, column, true);
    m_rowsColumn->addWidget(card);
}

// Inputs follow locked(), but cancel and confirm follow saving(). A form that is locked without a
// save in progress can therefore still be confirmed or cancelled. Call this after each state
// change, as nothing here listens to the state.
void VariantDialog::redraw()
{
    const bool locked = m_state->locked();
    for (const auto *list : {&m_inputs, &m_rowInputs, &m_removeButtons}) {
        for (const QPointer<QWidget> &widget : *list) {
            if (widget)
                widget->setEnabled(!locked);
        }
    }
    m_addRow->setEnabled(m_state->canAddRow());
    dialog_parts::showError(m_error, m_state->error());
    m_cancel->setEnabled(!m_state->saving());
    m_confirm->setText(m_state->confirmLabel());
    m_confirm->setAccessibleName(m_state->confirmLabel());
    m_confirm->setEnabled(!m_state->saving());
}

QCoro::Task<> VariantDialog::save()
{
    // A second confirmation during a running save ends here, so the same rows are not sent twice.
    if (m_state->saving())
        co_return;
    // The dialog may be destroyed during the wait. The pointer reveals that, and the local
    // shared_ptr keeps the state alive for the save itself.
    const QPointer<VariantDialog> self(this);
    const std::shared_ptr<VariantFormState> state = m_state;
    // A QCoro task starts running when it is called, so the save has reached its first suspension,
    // or its end, before redraw() reads the flags.
    QCoro::Task<bool> saving = state->save(m_api);
    redraw();
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    if (saved) {
        finish(QDialog::Accepted);
        co_return;
    }
    // After a failed save the dialog stays open with the typed text, and this shows the state's
    // error and enables the buttons again according to the state.
    redraw();
}

}  // namespace

QCoro::Task<bool> showVariantForm(QWidget *context, std::shared_ptr<Api> api, DescribeFunction describe)
{
    if (!api)
        co_return false;
    if (!describe)
        describe = describeFunction();
    // The context can close while the branches load, so it is watched from before the wait and
    // tested on both the failure and the success path.
    const QPointer<QWidget> page(context);
    Json branches;
    try {
        QCoro::Task<Json> loading = api->list(http::apiPath({QStringLiteral("branches")}));
        branches = co_await std::move(loading);
    } catch (...) {
        if (page)
            message(page, describe(std::current_exception()));
        co_return false;
    }
    if (!page)
        co_return false;
    auto state = std::make_shared<VariantFormState>(branches, describe);
    auto *dialog = new VariantDialog(page, std::move(api), std::move(state));
    // The dialog deletes itself on closing, so the pointer must not be used after the wait below.
    // Only the integer result is read.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}
