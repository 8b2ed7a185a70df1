/*
 * Puts an import form over a DocumentImport model and hosts it in a dialog. User actions go to the
 * model as calls. Its changed signal leads back to one redraw, which copies the model's state into
 * the widgets and brings one card per import row in line. Because that copying can itself fire
 * widget signals, handlers either listen to signals that only user input raises or check m_syncing
 * first. The function at the end opens the page for the current session and holds the dialog open
 * while the model works.
 */
#include "gui/catalogue/document_import_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/platform/platform.h"
#include "base/session/session.h"
#include "base/session/session_provider.h"
#include "gui/kit/labelled.h"
#include "gui/kit/scrolling_page.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"

namespace {

// The order must match the items added to the purpose box: a chosen index is turned into a mode
// through this list, and redraw() turns the mode back into an index with indexOf(). Index 1, for
// example, stands for "opening" in both directions.
const QStringList Purposes = {QStringLiteral("products"), QStringLiteral("opening"), QStringLiteral("receive")};

// The accessible name is set apart from the text, so it remains when a caller later clears the
// text, as makeCard() does for its icon-only delete button.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    made->setAccessibleName(text);
    return made;
}

// The accessible name is taken from the text once. Code that changes the label later has to set it
// again, as redraw() does for the selected file and syncRows() for the product reference.
QLabel *textLine(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAccessibleName(text);
    return label;
}

// Turns an import field's key into a readable label: "unit_cost" becomes "unit cost".
QString fieldLabel(const char *field)
{
    return QString::fromLatin1(field).replace(u'_', u' ');
}

// Fills a choice with the records' names (value: id as text) and shows the chosen one only when
// it is listed.
void fillRecords(QComboBox *choice, const Json &records, const std::optional<QString> &chosen)
{
    // Clearing and refilling move the current index, so the box's signals are held back until this
    // function returns.
    const QSignalBlocker quiet(choice);
    choice->clear();
    for (const Json &record : records)
        choice->addItem(json::textAt(record, "name"), json::textAt(record, "id"));
    // findData() gives -1 for an id that is not in the list, which leaves the box without a
    // selection, the same as when nothing is chosen.
    choice->setCurrentIndex(chosen ? choice->findData(*chosen) : -1);
}

}  // namespace

DocumentImportPage::DocumentImportPage(DocumentImport::Inputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DocumentImportPage"));
    // A caller may supply its own file picker; the platform's is used only when none is given.
    // This has to happen before inputs is moved into the model.
    if (!inputs.pickFile) {
        inputs.pickFile = [this]() {
            return platform::fileSelection().openFile(this, QStringLiteral("Upload photo / PDF / CSV"),
                                                      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                                       QStringLiteral("pdf"), QStringLiteral("csv"), QStringLiteral("tsv"),
                                                       QStringLiteral("txt")});
        };
    }
    m_model = new DocumentImport(std::move(inputs), this);
    const ScrollingPage frame = scrollingPage(this, 10, 1100);
    QVBoxLayout *column = frame.layout;

    auto *title = new QLabel(QStringLiteral("Stock sheet & invoice import"), frame.column);
    title->setAccessibleName(title->text());
    QFont titleFont = title->font();
    titleFont.setPointSize(20);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto *heading = textLine(QStringLiteral("Review before posting"), frame.column);
    QFont headingFont = heading->font();
    headingFont.setPointSize(16);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addWidget(textLine(
        QStringLiteral("CSV imports work locally. Photo/scanned PDF recognition needs internet and configured OCR. Review "
                       "descriptions, base-unit quantities and costs. Remove headings/totals; do not enter case quantities "
                       "as bottle quantities."),
        frame.column));
    m_progress = new QProgressBar(frame.column);
    // A range of 0 to 0 makes Qt show a busy indicator instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setAccessibleName(QStringLiteral("Working"));
    column->addWidget(m_progress);

    m_purpose = new QComboBox(frame.column);
    m_purpose->addItem(QStringLiteral("Products only — no stock movement"), Purposes[0]);
    m_purpose->addItem(QStringLiteral("Opening stock — no existing history"), Purposes[1]);
    m_purpose->addItem(QStringLiteral("Receive supplier invoice"), Purposes[2]);
    addLabelled(column, QStringLiteral("Import purpose"), m_purpose);
    // activated fires only when the user picks an item, so the setCurrentIndex() call in redraw()
    // does not come back here as a mode change.
    connect(m_purpose, &QComboBox::activated, this, [this](int index) { m_model->setMode(Purposes.value(index)); });

    m_branchRow = new QWidget(frame.column);
    auto *branchColumn = new QVBoxLayout(m_branchRow);
    branchColumn->setContentsMargins(0, 0, 0, 0);
    m_branch = new QComboBox(m_branchRow);
    addLabelled(branchColumn, QStringLiteral("Branch"), m_branch);
    column->addWidget(m_branchRow);
    // The model receives the record id that fillRecords() stored as item data, not the name shown.
    connect(m_branch, &QComboBox::activated, this,
            [this](int index) { m_model->setBranch(m_branch->itemData(index).toString()); });

    m_receiveRow = new QWidget(frame.column);
    auto *receiveColumn = new QVBoxLayout(m_receiveRow);
    receiveColumn->setContentsMargins(0, 0, 0, 0);
    m_supplier = new QComboBox(m_receiveRow);
    addLabelled(receiveColumn, QStringLiteral("Supplier"), m_supplier);
    m_invoice = new QLineEdit(m_receiveRow);
    addLabelled(receiveColumn, QStringLiteral("Supplier invoice number"), m_invoice);
    column->addWidget(m_receiveRow);
    connect(m_supplier, &QComboBox::activated, this,
            [this](int index) { m_model->setSupplier(m_supplier->itemData(index).toString()); });
    // textEdited is not emitted by setText(), so this handler needs no m_syncing check when
    // redraw() updates the field.
    connect(m_invoice, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setInvoice(text); });

    auto *fileRow = new QHBoxLayout;
    m_file = button(QStringLiteral("Upload photo / PDF / CSV"), frame.column);
    m_saveDraft = button(QStringLiteral("Save draft"), frame.column);
    m_discardDraft = button(QStringLiteral("Discard saved draft"), frame.column);
    fileRow->addWidget(m_file);
    fileRow->addWidget(m_saveDraft);
    fileRow->addWidget(m_discardDraft);
    fileRow->addStretch(1);
    column->addLayout(fileRow);
    connect(m_file, &QPushButton::clicked, this, [this] { m_model->chooseFile(); });
    connect(m_saveDraft, &QPushButton::clicked, this, [this] { m_model->saveDraft(); });
    connect(m_discardDraft, &QPushButton::clicked, this, [this] { m_model->discardUnreadableDraft(); });
    m_selected = textLine(QString(), frame.column);
    column->addWidget(m_selected);

    m_consent = new QCheckBox(QStringLiteral("Send this document to Google Cloud Vision for text recognition"), frame.column);
    m_consent->setAccessibleName(m_consent->text());
    column->addWidget(m_consent);
    column->addWidget(textLine(QStringLiteral("Online service; usage charges may apply. PDFs: first five pages, maximum 8 MB."),
                               frame.column));
    // toggled also fires when redraw() calls setChecked(), so m_syncing separates the user's click
    // from the model's own value coming back.
    connect(m_consent, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_model->setConsent(on);
    });
    m_recognize = button(QStringLiteral("Recognise document"), frame.column);
    column->addWidget(m_recognize, 0, Qt::AlignLeft);
    connect(m_recognize, &QPushButton::clicked, this, [this] { m_model->recognize(); });

    m_text = new QPlainTextEdit(frame.column);
    // The editor's height runs from about three to eight text lines plus 12 pixels. With a line
    // spacing of 16, that is 60 to 140 pixels.
    const int line = m_text->fontMetrics().lineSpacing();
    m_text->setMinimumHeight(3 * line + 12);
    m_text->setMaximumHeight(8 * line + 12);
    // Tab moves on to the next widget instead of inserting a tab character, so keyboard users are
    // not held in the editor.
    m_text->setTabChangesFocus(true);
    addLabelled(column, QStringLiteral("Extracted text or pasted CSV"), m_text);
    column->addWidget(textLine(QStringLiteral("name,sku,quantity,unit_cost,selling_price"), frame.column));
    // textChanged has no variant for user edits only, so it too relies on m_syncing to ignore
    // setPlainText() from redraw().
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_model->setText(m_text->toPlainText());
    });
    m_parse = button(QStringLiteral("Parse edited table"), frame.column);
    column->addWidget(m_parse, 0, Qt::AlignLeft);
    connect(m_parse, &QPushButton::clicked, this, [this] { m_model->parseTable(); });

    m_warning = new QLabel(frame.column);
    m_warning->setWordWrap(true);
    // Plain text keeps Qt from interpreting markup-like characters in a warning as rich text.
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_warning);

    // The cards get a layout of their own, so syncRows() can append to it and they still stay
    // above the add button.
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(8);
    column->addLayout(m_rowColumn);
    m_addRow = button(QStringLiteral("Add reviewed row"), frame.column);
    column->addWidget(m_addRow, 0, Qt::AlignLeft);
    connect(m_addRow, &QPushButton::clicked, this, [this] { m_model->addRow(); });
    m_reviewed = new QCheckBox(QStringLiteral("I reviewed every row, product match, base-unit quantity and price."), frame.column);
    m_reviewed->setAccessibleName(m_reviewed->text());
    column->addWidget(m_reviewed);
    connect(m_reviewed, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_model->setReviewed(on);
    });
    m_confirm = button(QStringLiteral("Confirm import"), frame.column);
    m_confirm->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok")));
    column->addWidget(m_confirm, 0, Qt::AlignLeft);
    connect(m_confirm, &QPushButton::clicked, this, [this] { m_model->commit(); });
    column->addStretch(1);

    // The order matters: connecting first lets changes raised by restore() reach the page, and the
    // direct redraw() gives the widgets a valid state before restoring begins.
    connect(m_model, &DocumentImport::changed, this, &DocumentImportPage::redraw);
    redraw();
    m_model->restore();
}

DocumentImportPage::~DocumentImportPage() = default;

// Copies the complete model state on every change rather than tracking what changed. It must
// therefore be harmless to run repeatedly, including while the user is typing.
void DocumentImportPage::redraw()
{
    const DocumentImport &model = *m_model;
    const bool open = model.inputsOpen();
    const bool busy = model.working() || model.loading();
    // Stays set until syncRows() has returned. An early return added in between would leave it
    // set, and the consent, text and review handlers would then ignore the user.
    m_syncing = true;
    m_progress->setVisible(busy);
    m_purpose->setCurrentIndex(Purposes.indexOf(model.mode()));
    m_purpose->setEnabled(open);
    // The mode decides which rows show: "products" hides both branch and supplier, "opening" shows
    // the branch only, and "receive" shows both along with the invoice number.
    m_branchRow->setVisible(model.mode() != QLatin1String("products"));
    fillRecords(m_branch, model.branches(), model.branch());
    m_branch->setEnabled(open);
    m_receiveRow->setVisible(model.mode() == QLatin1String("receive"));
    fillRecords(m_supplier, model.suppliers(), model.supplier());
    m_supplier->setEnabled(open);
    // Written only when different, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle.
    if (m_invoice->text() != model.invoice())
        m_invoice->setText(model.invoice());
    m_invoice->setEnabled(open);
    m_file->setEnabled(open);
    m_saveDraft->setEnabled(model.canSaveDraft());
    m_discardDraft->setVisible(model.draftUnreadable());
    m_discardDraft->setEnabled(model.canSaveDraft());
    m_selected->setVisible(!model.filename().isEmpty());
    m_selected->setText(QStringLiteral("Selected: ") + model.filename());
    m_selected->setAccessibleName(m_selected->text());
    m_consent->setChecked(model.consent());
    m_consent->setEnabled(open);
    m_recognize->setEnabled(model.canRecognize());
    // The comparison matters here as well: setPlainText() resets the cursor and the undo history,
    // so it must not run for text the user has just typed.
    if (m_text->toPlainText() != model.text())
        m_text->setPlainText(model.text());
    // Read-only rather than disabled, so the text can still be scrolled, selected and copied while
    // inputs are closed.
    m_text->setReadOnly(!open);
    m_parse->setEnabled(open);
    m_warning->setVisible(!model.warning().isEmpty());
    m_warning->setText(model.warning());
    m_warning->setAccessibleName(model.warning());
    m_addRow->setEnabled(model.canAddRow());
    m_reviewed->setChecked(model.reviewed());
    // Unlike the other inputs, this box follows only working and loading, not inputsOpen().
    m_reviewed->setEnabled(!model.working() && !model.loading());
    // Work in progress takes precedence over a pending import: with both present the button reads
    // "Saving…", and it changes to the retry text once work stops while the import is still
    // pending.
    const QString confirm = model.working()            ? QStringLiteral("Saving…")
                            : model.pending().has_value() ? QStringLiteral("Retry same import")
                                                          : QStringLiteral("Confirm import");
    m_confirm->setText(confirm);
    m_confirm->setAccessibleName(confirm);
    m_confirm->setEnabled(model.canCommit());
    syncRows();
    m_syncing = false;
    // Once the draft is back, the keyboard starts at the first choice.
    if (!m_focused && !model.loading()) {
        // Set once and never cleared, so later redraws do not pull the focus away from the user.
        // When inputs are closed the purpose box is disabled and cannot take focus, hence the
        // confirm button.
        m_focused = true;
        (open ? static_cast<QWidget *>(m_purpose) : static_cast<QWidget *>(m_confirm))->setFocus();
    }
}

// Brings the cards in line with the rows: a card is made anew only when its row's product
// changed or rows came or went; typed text is only copied where it differs.
void DocumentImportPage::syncRows()
{
    const std::vector<ImportRow> &rows = m_model->rows();
    const bool open = m_model->inputsOpen();
    // Surplus cards are always taken from the end, whichever row was deleted. With rows A, B and
    // C, deleting A drops the third card, and the first two are then refilled or remade for B and
    // C. Cards thus keep their positions, and their "Item 1", "Item 2" titles stay right.
    if (m_cards.size() > qsizetype(rows.size())) {
        // Deletion is deferred because this can run from inside a click on a button belonging to
        // the very card being removed.
        for (qsizetype i = qsizetype(rows.size()); i < m_cards.size(); ++i)
            m_cards[i].card->deleteLater();
        m_cards.resize(qsizetype(rows.size()));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const qsizetype at = qsizetype(i);
        // The linked product decides which fields a card has, so a different product needs a new
        // card and not just new text.
        if (at < m_cards.size() && m_cards[at].product != rows[i].product()) {
            RowCard fresh = makeCard(i);
            // replaceWidget() puts the new card in the same place and returns the old layout item,
            // which the caller must delete. The old card widget is separate from that item and is
            // deleted later, since its own picker may have started this change.
            delete m_rowColumn->replaceWidget(m_cards[at].card, fresh.card);
            m_cards[at].card->deleteLater();
            m_cards[at] = fresh;
        } else if (at >= m_cards.size()) {
            m_cards.append(makeCard(i));
            m_rowColumn->addWidget(m_cards.constLast().card);
        }
        // Taken only after the possible append, which can move the list's storage and would
        // invalidate an earlier reference.
        RowCard &card = m_cards[at];
        for (qsizetype field = 0; field < card.fields.size(); ++field) {
            QLineEdit *edit = card.fields[field];
            // Fields the card hides have a null entry and are skipped. Leaving equal text alone
            // keeps the cursor in place in the field being edited.
            if (edit && edit->text() != rows[i].field(field))
                edit->setText(rows[i].field(field));
        }
        if (card.picker) {
            const std::optional<QString> product = rows[i].product();
            // There are three cases. Without a product the picker is empty and the reference
            // hidden; a listed product appears in the picker; a product missing from the offered
            // list leaves the picker empty and has its id shown in the reference line instead.
            const bool listed = product && m_model->offeredProducts().find(*product).has_value();
            card.picker->setValue(listed ? product : std::nullopt);
            card.reference->setVisible(product && !listed);
            card.reference->setText(QStringLiteral("Linked product no longer listed: ") + product.value_or(QString()));
            card.reference->setAccessibleName(card.reference->text());
        }
    }
    for (RowCard &card : m_cards)
        card.card->setEnabled(open);
}

// Builds a card for the row at index but does not place it; the caller adds it to both m_rowColumn
// and m_cards. The index serves only for the titles and starting values, because callbacks look up
// their position when they run.
DocumentImportPage::RowCard DocumentImportPage::makeCard(std::size_t index)
{
    const ImportRow &row = m_model->rows()[index];
    RowCard card;
    card.product = row.product();
    // Created without a parent; adding it to the row layout gives it one.
    card.card = new QFrame;
    static_cast<QFrame *>(card.card)->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(card.card);
    auto *header = new QHBoxLayout;
    card.title = new QLabel(QStringLiteral("Item %1").arg(index + 1), card.card);
    QFont bold = card.title->font();
    bold.setBold(true);
    card.title->setFont(bold);
    card.title->setAccessibleName(card.title->text());
    header->addWidget(card.title, 1);
    card.remove = button(QStringLiteral("Delete item %1").arg(index + 1), card.card);
    // Only the icon remains visible. The accessible name, "Delete item 1" for index 0, is kept and
    // also serves as the tooltip.
    card.remove->setText(QString());
    card.remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    card.remove->setToolTip(card.remove->accessibleName());
    header->addWidget(card.remove);
    column->addLayout(header);
    // Finds the card's current row by its widget, since m_cards does not yet hold the card while
    // it is being built. A card that has already been taken out of the list yields size_t(-1),
    // which matches no row.
    const auto position = [this, card = card.card]() -> std::size_t {
        for (qsizetype i = 0; i < m_cards.size(); ++i) {
            if (m_cards[i].card == card)
                return std::size_t(i);
        }
        return std::size_t(-1);
    };
    connect(card.remove, &QPushButton::clicked, this, [this, position] { m_model->deleteRow(position()); });

    auto *choice = new QHBoxLayout;
    card.picker = new SearchableRecordPicker(
        QStringLiteral("Match existing product or create new"), std::nullopt, m_model->offeredProducts(),
        [](const Json &product) {
            return json::textAt(product, "name") + QStringLiteral(" (") + json::textAt(product, "sku") + u')';
        },
        [this, position](const QString &id) { m_model->chooseProduct(position(), id); }, card.card);
    choice->addWidget(card.picker, 1);
    card.createNew = button(QStringLiteral("Create new product"), card.card);
    choice->addWidget(card.createNew, 0, Qt::AlignBottom);
    column->addLayout(choice);
    // Passing no product unlinks the row. If it was linked before, the next sync sees the
    // difference and replaces this card with one showing every field.
    connect(card.createNew, &QPushButton::clicked, this, [this, position] { m_model->chooseProduct(position(), std::nullopt); });
    card.reference = textLine(QString(), card.card);
    card.reference->hide();
    column->addWidget(card.reference);

    if (row.product()) {
        column->addWidget(textLine(QStringLiteral("Quantity in base units: ") + row.field(QStringLiteral("unit"))
                                       + QStringLiteral(". Convert packs/cases before posting."),
                                   card.card));
    }
    auto *fieldsRow = new QHBoxLayout;
    // Sized for all import fields with null entries, so a field's number remains its index even
    // when some fields are hidden.
    card.fields.resize(ImportRow::FieldCount, nullptr);
    for (qsizetype field = 0; field < ImportRow::FieldCount; ++field) {
        const char *name = import_text::Fields[std::size_t(field)];
        // An unlinked row shows every field, as it describes a new product. A linked row shows
        // just quantity, unit cost, batch number and expiry date.
        const bool shown = !row.product() || field == ImportRow::fieldIndex(QStringLiteral("quantity"))
                           || field == ImportRow::fieldIndex(QStringLiteral("unit_cost"))
                           || field == ImportRow::fieldIndex(QStringLiteral("batch_number"))
                           || field == ImportRow::fieldIndex(QStringLiteral("expires_on"));
        if (!shown)
            continue;
        auto *fieldColumn = new QVBoxLayout;
        auto *edit = new QLineEdit(row.field(field), card.card);
        addLabelled(fieldColumn, fieldLabel(name), edit);
        // The first field gets three times the stretch of each other field.
        fieldsRow->addLayout(fieldColumn, field == 0 ? 3 : 1);
        card.fields[field] = edit;
        connect(edit, &QLineEdit::textEdited, this,
                [this, position, field](const QString &text) { m_model->setRowField(position(), field, text); });
    }
    column->addLayout(fieldsRow);
    return card;
}

// Returns at once, without opening anything, when there is no session or the session has no API.
// Otherwise it completes after the dialog has closed.
QCoro::Task<> openDocumentImport(QWidget *context)
{
    if (!session_provider::hasSession())
        co_return;
    Session &session = session_provider::session();
    if (!session.api())
        co_return;
    QWidget *window = context ? context->window() : nullptr;
    auto *dialog = new SheetDialog(window);
    // This coroutine deletes the dialog itself after the wait, so closing must not delete it as
    // well.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(QStringLiteral("Stock sheet & invoice import"));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(12, 8, 12, 0);
    auto *close = button(QStringLiteral("Close import"), dialog);
    layout->addWidget(close, 0, Qt::AlignLeft);
    auto *page = new DocumentImportPage({session.api(), &session.local(), session.scope(), session.products(),
                                         session.branches(), describeFunction(), {}},
                                        dialog);
    layout->addWidget(page, 1);
    // The page cannot be left while a file, recognition or commit is working.
    const QPointer<DocumentImportPage> guarded(page);
    // Dismissal is refused while the model is working. The guarded pointer covers the page being
    // destroyed before the dialog, in which case nothing is left to wait for and closing is
    // allowed.
    dialog->setDismissGuard([guarded] { return !guarded || !guarded->model().working(); });
    // Asks the dialog whether it may be dismissed, so the button obeys the guard set above. The
    // result code 0 is not used by the waiting coroutine.
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] {
        if (dialog->canDismiss())
            dialog->finish(0);
    });
    // Using the button as the context object ends the connection when the button is destroyed, so
    // its plain pointer is not used after that.
    QObject::connect(&page->model(), &DocumentImport::changed, close,
                     [close, guarded] { close->setEnabled(guarded && !guarded->model().working()); });
    if (window)
        dialog->resize(window->size());
    // The dialog may be destroyed along with its parent window during the wait, so it is deleted
    // afterwards only if it still exists.
    const QPointer<SheetDialog> alive(dialog);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
    if (alive)
        alive->deleteLater();
}
