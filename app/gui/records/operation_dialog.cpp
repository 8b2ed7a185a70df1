/*
 * Runs a back-office operation (receiving stock, correcting a count, refunding a sale, editing
 * staff) as one awaited dialog. showOperationForm() loads the lists the kind needs, builds the
 * form state on a worker thread, then shows the dialog and answers whether it was saved. Widgets
 * hold no data of record: handlers write each edit into the shared state, rebuild() makes the
 * inputs anew from it, and redraw() only refreshes what is enabled and the error. Coroutines keep
 * their own share of the state and check a QPointer after each wait, since the dialog or page may
 * be gone by then.
 */
#include "gui/records/operation_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <vector>

#include "base/records/operation_form_state.h"
#include "base/records/record_format.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/net/http_address.h"
#include "base/session/session.h"
#include "gui/kit/message_bar.h"
#include "gui/kit/password_entry.h"
#include "gui/records/date_pickers.h"
#include "gui/records/records_icons.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/dialog_parts.h"
#include "gui/records/sheet_dialog.h"

namespace {

// Doubles ampersands for widgets that read a single one as a shortcut mark, such as check boxes
// and labels with a buddy: "Nuts & bolts" becomes "Nuts && bolts" and shows with one ampersand.
// Accessible names take the text without this.
QString escaped(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The text goes in unescaped, because a label without a buddy shows an ampersand as it stands.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// The operation dialog: inputs of one kind over an OperationFormState. The inputs are made again
// when the form's shape changes (a product chosen, a row added, a sale loaded); every edit is
// written into the state at once.
class OperationDialog : public SheetDialog {
public:
    // The scroll area, the error line and both buttons must exist before rebuild() is called,
    // because it fills the first and ends in redraw(), which uses the others.
    OperationDialog(QWidget *context, std::shared_ptr<Api> api, std::shared_ptr<OperationFormState> state)
        : SheetDialog(context), m_api(std::move(api)), m_state(std::move(state))
    {
        setObjectName(QStringLiteral("operation-dialog"));
        setWindowTitle(m_state->title());
        // Asked anew at each attempt to dismiss, so the dialog is held open only while a save is
        // running.
        setDismissGuard([this] { return !m_state->saving(); });
        auto *outer = new QVBoxLayout(this);
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        outer->addWidget(m_scroll, 1);
        m_error = dialog_parts::errorLine(this, QStringLiteral("operation-error"));
        outer->addWidget(m_error);
        auto *buttons = new QDialogButtonBox(this);
        m_cancel = dialog_parts::addButton(buttons, QStringLiteral("Cancel"), QDialogButtonBox::RejectRole, "text");
        m_confirm = dialog_parts::addButton(buttons, m_state->confirmBaseLabel(), QDialogButtonBox::AcceptRole);
        // This path calls finish() itself, so it makes its own check for a running save.
        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (!m_state->saving())
                finish(QDialog::Rejected);
        });
        // The returned task is dropped on purpose: a QCoro task starts when it is called and runs
        // on without its Task object.
        connect(m_confirm, &QPushButton::clicked, this, [this] { save(); });
        outer->addWidget(buttons);
        rebuild();
        resize(680, 640);
    }

    QCoro::Task<> save();

private:
    void rebuild();
    void redraw();
    QWidget *labelled(const QString &text, QWidget *control, QWidget *parent, QVBoxLayout *column);
    QComboBox *choice(const QString &label, const CompactList &records, std::function<QString(const Json &)> text,
                      const std::optional<QString> &current, std::function<void(const QString &)> changed,
                      QWidget *parent, QVBoxLayout *column, bool optional = false);
    QLineEdit *input(const QString &label, const QString &text, std::function<void(const QString &)> changed,
                     QWidget *parent, QVBoxLayout *column, bool number = false);
    void buildReceiving(QWidget *parent, QVBoxLayout *column);
    void buildRow(qsizetype index, QWidget *parent, QVBoxLayout *column);
    void buildAdjust(QWidget *parent, QVBoxLayout *column);
    void buildRefund(QWidget *parent, QVBoxLayout *column);
    void buildStaff(QWidget *parent, QVBoxLayout *column);
    QCoro::Task<> pickExpiry(qsizetype index);
    QCoro::Task<> loadSale(QString saleId);
    QCoro::Task<> showSettlement(Json settlement);

    std::shared_ptr<Api> m_api;
    // Shared with the input handlers and with the coroutines, which may still need it after the
    // dialog has been destroyed.
    std::shared_ptr<OperationFormState> m_state;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    // Inputs disabled while the dialog is locked; choices also while a sale loads.
    QList<QPointer<QWidget>> m_inputs;
    QList<QPointer<QWidget>> m_choices;
    // Kept apart from the other choices because a picker is disabled through its inner button, not
    // as a whole widget.
    QList<QPointer<SearchableRecordPicker>> m_pickers;
};

// Puts a label above the control and ties the two together. The label needs the escaped text
// because it has a buddy; the accessible name gets the text as written.
QWidget *OperationDialog::labelled(const QString &text, QWidget *control, QWidget *parent, QVBoxLayout *column)
{
    auto *label = new QLabel(escaped(text), parent);
    label->setBuddy(control);
    control->setAccessibleName(text);
    column->addWidget(label);
    column->addWidget(control);
    return control;
}

// Makes a labelled combo box whose entries show text(record) and carry the record's id, and calls
// changed with the id the user picks. The box goes into m_choices, so redraw() disables it while
// the form is locked or a sale is loading. With optional set, an entry without an id comes first.
QComboBox *OperationDialog::choice(const QString &label, const CompactList &records,
                                   std::function<QString(const Json &)> text, const std::optional<QString> &current,
                                   std::function<void(const QString &)> changed, QWidget *parent, QVBoxLayout *column,
                                   bool optional)
{
    auto *box = new QComboBox(parent);
    // The object name is built from the label, for example "choice-Role", so rewording a label
    // also renames the widget.
    box->setObjectName(QStringLiteral("choice-") + label);
    // The width follows the minimum length of 24 characters instead of the longest entry, so one
    // long name cannot stretch the form.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(24);
    if (optional)
        box->addItem(QStringLiteral("No supplier"), QString());
    for (const CompactRecord record : records)
        box->addItem(text(record.json()), record.id());
    // Without a current id nothing is selected. The same happens when the id is not in the list,
    // because findData() then answers -1.
    box->setCurrentIndex(current ? box->findData(*current) : -1);
    // activated comes only from the user, so selecting the current entry above writes nothing
    // back. It also comes when the same entry is picked again, which lets a refund load its
    // receipt a second time.
    connect(box, &QComboBox::activated, this, [box, changed](int index) { changed(box->itemData(index).toString()); });
    labelled(label, box, parent, column);
    m_choices.append(box);
    return box;
}

// Makes a labelled text field that passes each edit on as typed. The number flag is only a hint
// for on-screen keyboards and does not check the text, so the state may receive something that is
// not a number.
QLineEdit *OperationDialog::input(const QString &label, const QString &text, std::function<void(const QString &)> changed,
                                  QWidget *parent, QVBoxLayout *column, bool number)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(QStringLiteral("input-") + label);
    if (number)
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited reports only what the user types, not text set by code.
    connect(field, &QLineEdit::textEdited, this, [changed](const QString &typed) { changed(typed); });
    labelled(label, field, parent, column);
    m_inputs.append(field);
    return field;
}

// Replaces all inputs with new ones made from the state. It is called whenever a change decides
// which inputs there are, such as a chosen product or an added row. Typed values survive because
// the handlers have already stored them; anything kept only in a widget would be lost here.
void OperationDialog::rebuild()
{
    // The lists are emptied first so that the builders below register only the new widgets for
    // redraw().
    m_inputs.clear();
    m_choices.clear();
    m_pickers.clear();
    auto *content = new QWidget(m_scroll);
    // In a narrower window the area scrolls sideways instead of squeezing the inputs below this
    // width.
    content->setMinimumWidth(620);
    auto *column = new QVBoxLayout(content);
    const QString kind = m_state->kind();
    // The kinds not named here share the receiving form, which tells a purchase from an opening
    // count by purchasing().
    if (kind == QLatin1String("adjust"))
        buildAdjust(content, column);
    else if (kind == QLatin1String("refunds"))
        buildRefund(content, column);
    else if (kind == QLatin1String("staff"))
        buildStaff(content, column);
    else
        buildReceiving(content, column);
    column->addStretch(1);
    // takeWidget() gives up ownership, so the old inputs have to be deleted here. On the first
    // build it answers null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    redraw();
}

// Brings the existing widgets in line with the state without making new ones, so focus and cursor
// stay where they are. It must run after each change of the saving, locked, loading or error
// state; rebuild() ends with it.
void OperationDialog::redraw()
{
    const bool locked = m_state->locked();
    const bool loading = m_state->loadingSale();
    // The entries are guarded pointers, so a widget that has been deleted in the meantime is
    // skipped.
    for (const QPointer<QWidget> &widget : std::as_const(m_inputs)) {
        if (widget)
            widget->setEnabled(!locked);
    }
    for (const QPointer<QWidget> &widget : std::as_const(m_choices)) {
        if (widget)
            widget->setEnabled(!locked && !loading);
    }
    for (const QPointer<SearchableRecordPicker> &picker : std::as_const(m_pickers)) {
        if (picker)
            picker->button()->setEnabled(!locked && !loading);
    }
    dialog_parts::showError(m_error, m_state->error());
    // Locked alone does not stop these two buttons. When the state is locked but neither saving
    // nor loading, the inputs are grey while Cancel and the confirm button can still be pressed.
    m_cancel->setEnabled(!m_state->saving());
    m_confirm->setText(m_state->confirmLabel());
    m_confirm->setAccessibleName(m_state->confirmLabel());
    m_confirm->setEnabled(!m_state->saving() && !loading);
}

// Builds the form for incoming stock. A purchase also gets the supplier choice and may have
// several rows; an opening count has neither the supplier nor the buttons to add and remove rows.
// Choosing a branch or supplier only stores the id, since no other input depends on it.
void OperationDialog::buildReceiving(QWidget *parent, QVBoxLayout *column)
{
    const std::shared_ptr<OperationFormState> state = m_state;
    choice(QStringLiteral("Branch receiving stock"), state->lookup(QStringLiteral("branches")),
           [](const Json &branch) { return json::textAt(branch, "name"); }, state->chosenBranch,
           [state](const QString &id) { state->chosenBranch = id; }, parent, column);
    if (state->purchasing()) {
        choice(QStringLiteral("Supplier (optional)"), state->lookup(QStringLiteral("suppliers")),
               [](const Json &supplier) { return json::textAt(supplier, "name"); }, state->chosenSupplier,
               [state](const QString &id) { state->chosenSupplier = id; }, parent, column, true);
    }
    for (qsizetype index = 0; index < state->rows.size(); ++index)
        buildRow(index, parent, column);
    if (state->purchasing()) {
        auto *add = new QPushButton(QStringLiteral("Add another product"), parent);
        add->setAccessibleName(add->text());
        add->setIcon(recordsIcon(RecordsIcon::Add, themeOf(parent).text));
        add->setProperty(ThemeRole::ButtonVariant, "outlined");
        add->setAutoDefault(false);
        // The new row has no widgets yet, so the whole form is built again from the state.
        connect(add, &QPushButton::clicked, this, [this] {
            m_state->addRow();
            rebuild();
        });
        column->addWidget(add, 0, Qt::AlignLeft);
        // Listed as an input so that no row can be added while the form is locked.
        m_inputs.append(add);
    }
    column->addWidget(note(state->receivingNote(), parent));
}

// Builds the card of one item row. Which inputs it holds depends on the chosen product: serial
// numbers for a serial-tracked purchase, batch and expiry for a batch-tracked one, and only a note
// for either kind in an opening count. Handlers keep the row's index, not a reference to it, and
// the index is right only until rows are removed; rebuild() then makes new handlers.
void OperationDialog::buildRow(qsizetype index, QWidget *parent, QVBoxLayout *column)
{
    const std::shared_ptr<OperationFormState> state = m_state;
    // This reference is for building only. Adding or removing rows can move them in memory, so no
    // handler may capture it.
    const OperationFormState::ItemRow &row = state->rows.at(index);
    auto *card = new QFrame(parent);
    setThemeRole(card, ThemeRole::Card);
    card->setObjectName(QStringLiteral("item-row-%1").arg(index));
    auto *inside = new QVBoxLayout(card);
    // Choosing a product rebuilds the form, because the product's tracking flags decide which
    // inputs the card shows.
    auto *picker = new SearchableRecordPicker(
        QStringLiteral("Product"), row.product, state->receivableProducts(), OperationFormState::productText,
        [this, index](const QString &id) {
            m_state->chooseProduct(index, id);
            rebuild();
        },
        card);
    picker->setObjectName(QStringLiteral("row-product"));
    inside->addWidget(picker);
    m_pickers.append(picker);

    auto *line = new QHBoxLayout;
    auto *quantityBox = new QVBoxLayout;
    input(QStringLiteral("Quantity"), row.quantity,
          [state, index](const QString &text) {
              // The index is checked at each edit, since the list may have become shorter after
              // this handler was made.
              if (index < state->rows.size())
                  state->rows[index].quantity = text;
          },
          card, quantityBox, true);
    auto *costBox = new QVBoxLayout;
    input(QStringLiteral("Buying price per unit"), row.unitCost,
          [state, index](const QString &text) {
              if (index < state->rows.size())
                  state->rows[index].unitCost = text;
          },
          card, costBox, true);
    line->addLayout(quantityBox, 1);
    line->addLayout(costBox, 1);
    // The last remaining row gets no remove button, so a purchase cannot be emptied from here.
    if (state->purchasing() && state->rows.size() > 1) {
        auto *remove = new QToolButton(card);
        remove->setIcon(recordsIcon(RecordsIcon::Clear, themeOf(parent).text));
        remove->setToolTip(QStringLiteral("Remove product"));
        remove->setAccessibleName(QStringLiteral("Remove product"));
        // Later rows move up by one: with rows 0, 1 and 2, removing row 1 makes the old row 2 the
        // new row 1. The rebuild gives each card its new index.
        connect(remove, &QToolButton::clicked, this, [this, index] {
            m_state->removeRow(index);
            rebuild();
        });
        line->addWidget(remove, 0, Qt::AlignBottom);
        m_inputs.append(remove);
    }
    inside->addLayout(line);

    // Both flags stay false while no product is found for the row, and only a JSON true sets them.
    const std::optional<Json> product = state->rowProduct(row);
    const bool serialTracked = product && json::at(*product, "serial_tracking") == Json(true);
    const bool batchTracked = product && json::at(*product, "batch_tracking") == Json(true);
    if (state->purchasing() && serialTracked) {
        auto *serials = new QPlainTextEdit(row.serialText.value_or(QString()), card);
        serials->setObjectName(QStringLiteral("row-serials"));
        // Four lines of text plus 12 pixels for the frame and margins: with a line spacing of 17
        // the box is 80 pixels high.
        serials->setFixedHeight(serials->fontMetrics().lineSpacing() * 4 + 12);
        // This signal also fires for changes made by code, but the stored text went in through the
        // constructor, before the connection. The handler keeps the box as one block of text; it
        // does not split it into serials.
        connect(serials, &QPlainTextEdit::textChanged, this, [state, index, serials] {
            if (index < state->rows.size())
                state->rows[index].serialText = serials->toPlainText();
        });
        auto *label = new QLabel(QStringLiteral("Manufacturer serials / IMEI — one per unit, one per line"), card);
        label->setBuddy(serials);
        serials->setAccessibleName(label->text());
        inside->addWidget(label);
        inside->addWidget(serials);
        m_inputs.append(serials);
    }
    if (!state->purchasing() && serialTracked)
        inside->addWidget(note(QStringLiteral("Receive tracked serials through purchases; opening counts cannot invent "
                                              "serial identities."),
                               card));
    if (state->purchasing() && batchTracked) {
        inside->addWidget(note(QStringLiteral("Batch-tracked stock: enter the delivery batch. An existing batch must keep "
                                              "the same expiry date. Use separate purchases for different batches of the "
                                              "same product."),
                               card));
        QLineEdit *batch = input(QStringLiteral("Batch number (required)"), row.batchNumber.value_or(QString()),
                                 [state, index](const QString &text) {
                                     if (index < state->rows.size())
                                         state->rows[index].batchNumber = text;
                                 },
                                 card, inside);
        batch->setMaxLength(100);
        auto *counter = new QLabel(QStringLiteral("%1/100").arg(batch->text().size()), card);
        counter->setAlignment(Qt::AlignRight);
        // Follows textChanged, so it also counts text set by code. A batch number "LOT-7" shows
        // 5/100.
        connect(batch, &QLineEdit::textChanged, counter,
                [counter](const QString &text) { counter->setText(QStringLiteral("%1/100").arg(text.size())); });
        inside->addWidget(counter);
        auto *dates = new QHBoxLayout;
        auto *expiry = new QPushButton(row.expiresOn ? QStringLiteral("Expiry: ") + *row.expiresOn
                                                     : QStringLiteral("Set expiry date (optional)"),
                                       card);
        expiry->setObjectName(QStringLiteral("row-expiry"));
        expiry->setAccessibleName(expiry->text());
        expiry->setProperty(ThemeRole::ButtonVariant, "outlined");
        expiry->setAutoDefault(false);
        connect(expiry, &QPushButton::clicked, this, [this, index] { pickExpiry(index); });
        dates->addWidget(expiry);
        m_inputs.append(expiry);
        // This button exists only while a date is set, which is why setting and clearing a date
        // both rebuild the form.
        if (row.expiresOn) {
            auto *clear = new QPushButton(QStringLiteral("Clear expiry"), card);
            clear->setAccessibleName(clear->text());
            clear->setProperty(ThemeRole::ButtonVariant, "text");
            clear->setAutoDefault(false);
            connect(clear, &QPushButton::clicked, this, [this, index] {
                // Checked again at the click, because the lock or the number of rows may have
                // changed after the button was made.
                if (m_state->locked() || index >= m_state->rows.size())
                    return;
                m_state->rows[index].expiresOn.reset();
                rebuild();
            });
            dates->addWidget(clear);
            m_inputs.append(clear);
        }
        dates->addStretch(1);
        inside->addLayout(dates);
        inside->addWidget(note(QStringLiteral("Expired deliveries remain in stock but cannot be sold. Verify supplier "
                                              "dates before receiving."),
                               card));
    }
    if (!state->purchasing() && batchTracked)
        inside->addWidget(note(QStringLiteral("Use Receive new stock for batch-tracked products. Initial batch allocation "
                                              "is available in Catalogue studio."),
                               card));
    column->addWidget(card);
}

// Lets the user pick the expiry date of one row and stores it as ISO text such as 2031-04-09.
// Between the click and the answer the form can change or disappear, so the conditions checked at
// the start are checked again after the wait.
QCoro::Task<> OperationDialog::pickExpiry(qsizetype index)
{
    if (m_state->locked() || index >= m_state->rows.size())
        co_return;
    const QPointer<OperationDialog> self(this);
    const std::shared_ptr<OperationFormState> state = m_state;
    const std::optional<QString> current = state->rows.at(index).expiresOn;
    // The calendar opens on the stored date. If there is none, or its text is not an ISO date, it
    // opens on today.
    QDate start = current ? QDate::fromString(*current, Qt::ISODate) : QDate();
    if (!start.isValid())
        start = QDate::currentDate();
    QCoro::Task<std::optional<QDate>> picking = pickDate(this, QDate(1900, 1, 1), QDate(2200, 1, 1), start);
    const std::optional<QDate> picked = co_await std::move(picking);
    // The order matters: self tells whether this dialog still exists, and only after that test may
    // a member such as rebuild() be used. The state is reached through the local share, which is
    // valid either way.
    if (!self || !picked || state->locked() || index >= state->rows.size())
        co_return;
    state->rows[index].expiresOn = picked->toString(Qt::ISODate);
    rebuild();
}

// Builds the form that corrects a stock count. The quantity is the new total, not a difference: if
// 10 are recorded and 7 are counted, the user enters 7 and not -3.
void OperationDialog::buildAdjust(QWidget *parent, QVBoxLayout *column)
{
    const std::shared_ptr<OperationFormState> state = m_state;
    auto *picker = new SearchableRecordPicker(
        QStringLiteral("Product and branch"), state->chosenStock, state->lookup(QStringLiteral("stock")),
        OperationFormState::stockText,
        [this](const QString &id) {
            m_state->chooseStock(id);
            rebuild();
        },
        parent);
    picker->setObjectName(QStringLiteral("adjust-stock"));
    column->addWidget(picker);
    m_pickers.append(picker);
    input(QStringLiteral("Actual quantity remaining after your count"), state->countedQuantity,
          [state](const QString &text) { state->countedQuantity = text; }, parent, column, true);
    input(QStringLiteral("Reason (for example damaged items or stock count)"), state->reason,
          [state](const QString &text) { state->reason = text; }, parent, column);
    column->addWidget(note(QStringLiteral("Enter the final quantity remaining, not the number to add or subtract. "
                                          "Average buying cost stays the same."),
                           parent));
}

// Builds the refund form in step with the sale: at first only the receipt choice and the reason, a
// progress bar while the sale loads, then one card per sale line. What the user enters for a line
// is kept in the state under the line's index, so it is still there after a rebuild.
void OperationDialog::buildRefund(QWidget *parent, QVBoxLayout *column)
{
    const std::shared_ptr<OperationFormState> state = m_state;
    choice(QStringLiteral("Sale receipt"), state->lookup(QStringLiteral("sales")), OperationFormState::saleText,
           state->chosenSale, [this](const QString &id) { loadSale(id); }, parent, column);
    if (state->loadingSale()) {
        auto *progress = new QProgressBar(parent);
        // A range from 0 to 0 makes the bar show activity without a known end.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumHeight(6);
        progress->setAccessibleName(QStringLiteral("Loading the sale"));
        column->addWidget(progress);
    }
    // Needs a chosen sale that is no longer loading, so the note appears neither before the first
    // choice nor during a load.
    if (state->chosenSale && !state->loadingSale() && state->saleLines.empty())
        column->addWidget(note(QStringLiteral("No returnable items were loaded. Choose the receipt again."), parent));
    for (qsizetype index = 0; index < qsizetype(state->saleLines.size()); ++index) {
        // Used for building only; the handlers reach the line through the state by its index.
        const Json &line = state->saleLines.at(std::size_t(index));
        auto *block = new QFrame(parent);
        setThemeRole(block, ThemeRole::Card);
        block->setObjectName(QStringLiteral("sale-line-%1").arg(index));
        auto *inside = new QVBoxLayout(block);
        auto *heading = new QLabel(json::textAt(line, "description"), block);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        inside->addWidget(heading);
        // When the refundable quantity is null, the sold quantity stands in. With 3 sold and 1
        // refundable the card offers 1; with 3 sold and null it offers 3.
        const Json &refundable = json::at(line, "refundable_quantity");
        inside->addWidget(note(QStringLiteral("Available to return: ")
                                   + recordValue(QStringLiteral("quantity"),
                                                 refundable.is_null() ? json::at(line, "quantity") : refundable)
                                   + QStringLiteral(" · Sold at ")
                                   + recordValue(QStringLiteral("unit_price"), json::at(line, "unit_price"))
                                   + QStringLiteral(" each"),
                               block));
        // The amount is read and written under the same key of the line, so it shows again when
        // the form is rebuilt.
        input(QStringLiteral("Quantity to return (0 to skip)"), json::textAt(line, "return_quantity"),
              [state, index](const QString &text) { state->setLineValue(index, "return_quantity", text); }, block, inside,
              true);
        if (json::at(line, "legacy_serial_return") == Json(true)) {
            auto *typed = new QPlainTextEdit(json::textAt(line, "legacy_serial_text"), block);
            typed->setFixedHeight(typed->fontMetrics().lineSpacing() * 3 + 12);
            const QString label = QStringLiteral("Pre-tracking return: physical serials, one per returned unit");
            typed->setAccessibleDescription(QStringLiteral("Verify the actual returned units. They will enter quarantine."));
            // Connected after the stored text was put in, so building the box does not count as an
            // edit.
            connect(typed, &QPlainTextEdit::textChanged, this, [state, index, typed] {
                state->setLineValue(index, "legacy_serial_text", typed->toPlainText());
            });
            labelled(label, typed, block, inside);
            inside->addWidget(note(QStringLiteral("Verify the actual returned units. They will enter quarantine."), block));
            m_inputs.append(typed);
        }
        const Json &units = json::at(line, "serials");
        const bool hasUnits = units.is_array() && !units.empty();
        // Adds one check box whose id belongs to the named set of this line. The outer captures
        // are references and are used only within this pass of the loop. The handler copies what
        // it needs, but of set it copies just the pointer, so callers must pass a string literal
        // or something that lives as long.
        const auto tick = [&](const Json &entry, const QString &prefix, const QString &subtitle, const char *set) {
            const QString id = json::textAt(entry, "id");
            auto *box = new QCheckBox(escaped(prefix + json::textAt(entry, "serial")), block);
            box->setAccessibleName(prefix + json::textAt(entry, "serial"));
            box->setAccessibleDescription(subtitle);
            // The tick is restored before the handler is connected, so a rebuild does not toggle
            // the set.
            box->setChecked(state->lineSetHas(index, set, id));
            connect(box, &QCheckBox::toggled, this, [state, index, set, id](bool on) { state->toggleLineSet(index, set, id, on); });
            inside->addWidget(box);
            inside->addWidget(note(subtitle, block));
            m_inputs.append(box);
        };
        // A line offers its units or its warranties, not both. Warranties are used only when
        // serials is not an array or is empty.
        if (hasUnits) {
            for (const Json &unit : units)
                tick(unit, QStringLiteral("Return unit: "), QStringLiteral("Returned unit will be quarantined for inspection."),
                     "returned_serials");
        } else {
            for (const Json &warranty : json::at(line, "warranties"))
                tick(warranty, QStringLiteral("Return serial: "), QStringLiteral("Voids coverage only if the refund succeeds."),
                     "returned_warranties");
        }
        column->addWidget(block);
    }
    input(QStringLiteral("Reason for refund (required)"), state->reason, [state](const QString &text) { state->reason = text; },
          parent, column);
    column->addWidget(note(QStringLiteral("Saving records the refund and returns these items to stock. Credit-sale "
                                          "returns require administrator review."),
                           parent));
}

// Loads the chosen receipt and rebuilds the form twice: once to show that loading has begun and
// once with the result. The id is taken by value because the coroutine goes on after the caller's
// string may be gone.
QCoro::Task<> OperationDialog::loadSale(QString saleId)
{
    const QPointer<OperationDialog> self(this);
    const std::shared_ptr<OperationFormState> state = m_state;
    // A QCoro task runs at once up to its first suspension, so the rebuild that follows already
    // sees what chooseSale() has set by then. Awaiting it first would leave the form without a
    // progress bar.
    QCoro::Task<> loading = state->chooseSale(m_api, saleId);
    if (self)
        rebuild();
    co_await std::move(loading);
    // Checked again, since the dialog may have been destroyed during the wait. The load itself is
    // not affected, as it works on the shared state.
    if (self)
        rebuild();
}

// Builds the staff form. Without a record it creates a person and asks for user name, email and
// first password; with one it shows the name as plain text and adds the sign-in switch instead.
// Role and branches are offered in both cases.
void OperationDialog::buildStaff(QWidget *parent, QVBoxLayout *column)
{
    const std::shared_ptr<OperationFormState> state = m_state;
    if (!state->record()) {
        input(QStringLiteral("Username"), state->username, [state](const QString &text) { state->username = text; }, parent,
              column);
        input(QStringLiteral("Email (optional)"), state->email, [state](const QString &text) { state->email = text; },
              parent, column);
        auto *password = new PasswordEntry(QStringLiteral("Initial password"), std::nullopt, {}, parent);
        password->setObjectName(QStringLiteral("input-Initial password"));
        // Set before the connection below, so restoring the password after a rebuild is not taken
        // for typing.
        password->setText(state->password);
        connect(password, &PasswordEntry::textChanged, this, [state](const QString &text) { state->password = text; });
        column->addWidget(password);
    } else {
        const QString name = json::textAt(*state->record(), "user_name");
        column->addWidget(note(QStringLiteral("Staff member: ") + (name.isEmpty() ? QStringLiteral("Selected staff member") : name),
                               parent));
    }
    // The fixed roles are put into the same list type as loaded records so that choice() can show
    // them. The name is what the user sees and the id is what the state stores.
    const CompactList roles = CompactList::fromJson(Json::array({Json{{"id", "administrator"}, {"name", "Administrator"}},
                                                            Json{{"id", "supervisor"}, {"name", "Supervisor"}},
                                                            Json{{"id", "employee"}, {"name", "Employee"}}}));
    // No rebuild is needed here, because the branch boxes are the same for each role.
    choice(QStringLiteral("Role"), roles, [](const Json &role) { return json::textAt(role, "name"); }, state->role,
           [state](const QString &id) { state->role = id; }, parent, column);
    column->addWidget(note(QStringLiteral("Administrators can access all branches. Choose assigned branches for "
                                          "supervisors and employees."),
                           parent));
    const CompactList branches = state->lookup(QStringLiteral("branches"));
    for (const CompactRecord record : branches) {
        const Json branch = record.json();
        const QString id = json::textAt(branch, "id");
        auto *box = new QCheckBox(escaped(json::textAt(branch, "name")), parent);
        box->setObjectName(QStringLiteral("branch-") + id);
        box->setAccessibleName(json::textAt(branch, "name"));
        // Ticked from the state before the handler is connected, so building the form toggles no
        // branch.
        box->setChecked(state->assignedBranches.contains(id));
        connect(box, &QCheckBox::toggled, this, [state, id](bool on) { state->toggleBranch(id, on); });
        column->addWidget(box);
        m_inputs.append(box);
    }
    if (state->record()) {
        auto *active = new QCheckBox(QStringLiteral("Allow this staff member to sign in"), parent);
        active->setObjectName(QStringLiteral("staff-active"));
        active->setAccessibleName(active->text());
        active->setChecked(state->active);
        connect(active, &QCheckBox::toggled, this, [state](bool on) { state->active = on; });
        column->addWidget(active);
        m_inputs.append(active);
    }
}

// Sends the form and closes the dialog only when that succeeded. A failed save leaves the dialog
// open with its inputs and shows the error from the state; a refund that comes back with a
// settlement shows it first. A second call during a running save does nothing.
QCoro::Task<> OperationDialog::save()
{
    if (m_state->saving())
        co_return;
    const QPointer<OperationDialog> self(this);
    const std::shared_ptr<OperationFormState> state = m_state;
    // The save is started before redraw() and awaited after it, so the buttons and inputs already
    // reflect the running save while the user waits.
    QCoro::Task<OperationFormState::SaveOutcome> saving = state->save(m_api);
    redraw();
    const OperationFormState::SaveOutcome outcome = co_await std::move(saving);
    // From here on members are used, so a dialog destroyed during the wait must end the coroutine
    // here.
    if (!self)
        co_return;
    if (!outcome.saved) {
        redraw();
        co_return;
    }
    // The refund is already recorded at this point. The form stays open beneath the summary and
    // closes after it.
    if (outcome.settlement) {
        QCoro::Task<> summary = showSettlement(*outcome.settlement);
        co_await std::move(summary);
        if (!self)
            co_return;
    }
    // Accepted is the result that showOperationForm() turns into true for its caller.
    finish(QDialog::Accepted);
}

// Shows what the refund gave back and waits until the user confirms it. The settlement is taken by
// value, so the coroutine has its own copy for as long as it runs.
QCoro::Task<> OperationDialog::showSettlement(Json settlement)
{
    auto *summary = new SheetDialog(this);
    summary->setAttribute(Qt::WA_DeleteOnClose);
    summary->setObjectName(QStringLiteral("refund-settlement"));
    summary->setWindowTitle(QStringLiteral("Refund recorded"));
    // Refuses each attempt to dismiss the summary, which leaves the button, with its direct call
    // of finish(), as the way to go on.
    summary->setDismissGuard([] { return false; });
    auto *column = new QVBoxLayout(summary);
    auto *text = new QLabel(QStringLiteral("Prepaid balance restored: ") + json::textAt(settlement, "prepaid_restored")
                                + QStringLiteral("\nReward value restored: ") + json::textAt(settlement, "rewards_restored")
                                + QStringLiteral("\nOther refund to review: ")
                                + json::textAt(settlement, "other_refund_to_review") + QStringLiteral("\n\n")
                                + json::textAt(settlement, "note"),
                            summary);
    text->setObjectName(QStringLiteral("settlement-text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    auto *understood = new QPushButton(QStringLiteral("Understood"), summary);
    understood->setAccessibleName(understood->text());
    connect(understood, &QPushButton::clicked, summary, [summary] { summary->finish(QDialog::Accepted); });
    column->addWidget(understood, 0, Qt::AlignRight);
    QCoro::Task<int> running = summary->run();
    co_await std::move(running);
}

}  // namespace

// Opens the operation dialog for one kind and answers true only if it was saved. False covers the
// rest: no api, an unknown kind, a list that failed to load, a page that went away, or a cancelled
// dialog. Only a failed load shows a message.
QCoro::Task<bool> showOperationForm(QWidget *context, std::shared_ptr<Api> api, QString kind, std::optional<Json> record,
                                    DescribeFunction describe)
{
    if (!api || !OperationFormState::isKind(kind))
        co_return false;
    // The page may be destroyed during any of the waits below, so it is reached through this
    // guarded pointer and tested after them.
    const QPointer<QWidget> page(context);
    // Every list of the kind is asked for at once, then awaited together.
    const QStringList names = OperationFormState::lookupsOf(kind);
    // Each task starts its request when it is made, so the wait is about as long as the slowest
    // list and not the sum of them all. The tasks stay in the order of names, which is how a
    // result finds its name below.
    std::vector<QCoro::Task<CompactList>> loads;
    for (const QString &name : names)
        loads.push_back(api->compactList(http::apiPath({name}), Session::columnsOf(name)));
    QHash<QString, CompactList> lookups;
    std::exception_ptr failure;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The try block is inside the loop so that one failure does not skip the other waits. Only
        // the first failure in list order is kept: if the second and third lists fail, the message
        // describes the second.
        try {
            CompactList list = co_await std::move(loads[std::size_t(i)]);
            lookups.insert(names.at(i), std::move(list));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure) {
        if (page)
            message(page, describe(failure));
        co_return false;
    }
    // With the page gone there is nothing to show the dialog over, so this ends without a message.
    if (!page)
        co_return false;
    // Made on a worker: the receivable products are sifted from a catalogue of any size.
    QFuture<std::shared_ptr<OperationFormState>> making = QtConcurrent::run(
        [kind, lookups = std::move(lookups), record = std::move(record), describe]() mutable {
            return std::make_shared<OperationFormState>(kind, std::move(lookups), std::move(record), describe);
        });
    // The wait leaves the event loop running, so the page can also be closed during this step and
    // is tested once more.
    std::shared_ptr<OperationFormState> state = co_await making;
    if (!page)
        co_return false;
    auto *dialog = new OperationDialog(page, std::move(api), std::move(state));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    // The dialog deletes itself on close, so only the result is used after this point.
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}
