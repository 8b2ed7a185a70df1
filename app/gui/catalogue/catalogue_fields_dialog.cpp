/*
 * Manages the definitions of the catalogue's specification fields with two dialogs, one listing
 * the fields and one adding or editing a single field. manageCatalogueFields() reads the list and
 * opens the first dialog, whose edit() opens the second and then reads the list again. The field
 * dialog writes each input into its form object as the user types and saves from that form. Both
 * dialogs use a flag, m_busy or m_saving, to keep a second operation from starting during a wait.
 */
#include "gui/catalogue/catalogue_fields_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/kit/labelled.h"
#include "gui/kit/message_bar.h"
#include "gui/records/dialog_parts.h"
#include "print/fonts/icon_font.h"

// Without a field the form starts a new one; with a field it edits that one. The inputs start from
// the form's values and write back to it, so save() never reads the widgets.
CatalogueFieldDialog::CatalogueFieldDialog(QWidget *context, std::shared_ptr<Api> api, std::optional<Json> field,
                                           DescribeFunction describe)
    : SheetDialog(context), m_api(std::move(api)), m_describe(std::move(describe)), m_form(std::move(field))
{
    const QString heading = m_form.editing() ? QStringLiteral("Edit specification field")
                                             : QStringLiteral("Add specification field");
    // Closing is refused while a save is under way, in line with the disabled Close button.
    setDismissGuard([this] { return !m_saving; });
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, heading, QSize(440, 420));
    m_label = new QLineEdit(m_form.label, this);
    m_label->setMaxLength(80);
    addLabelled(layout, QStringLiteral("Label, for example Fabric or Voltage"), m_label);
    connect(m_label, &QLineEdit::textEdited, this, [this](const QString &text) { m_form.label = text; });
    m_kind = new QComboBox(this);
    for (const CatalogueFieldForm::Kind &kind : CatalogueFieldForm::kinds())
        m_kind->addItem(QString::fromLatin1(kind.label), QString::fromLatin1(kind.key));
    // findData() gives -1 for a kind that is not in the list, which qMax turns into the first
    // entry.
    m_kind->setCurrentIndex(qMax(0, m_kind->findData(m_form.kind.isEmpty() ? QStringLiteral("text") : m_form.kind)));
    // A new field has no kind yet. Selecting an entry in code does not emit activated, so the form
    // has to be given the default here as well.
    if (m_form.kind.isEmpty())
        m_form.kind = QStringLiteral("text");
    addLabelled(layout, QStringLiteral("Value type"), m_kind);
    connect(m_kind, &QComboBox::activated, this, [this] {
        // The form is updated first, because refresh() reads the kind from it to show or hide the
        // choices.
        m_form.kind = m_kind->currentData().toString();
        refresh();
    });
    // The choices input, its label and its note share one widget, so refresh() can hide them
    // together.
    m_choicesBlock = new QWidget(this);
    auto *choicesLayout = new QVBoxLayout(m_choicesBlock);
    choicesLayout->setContentsMargins(0, 0, 0, 0);
    m_choices = new QPlainTextEdit(m_form.choicesText, m_choicesBlock);
    // Tab moves on to the next input instead of adding a tab character to a choice.
    m_choices->setTabChangesFocus(true);
    // Room for about five lines: a line spacing of 16 gives 16 * 5 + 12 = 92 pixels.
    m_choices->setMaximumHeight(m_choices->fontMetrics().lineSpacing() * 5 + 12);
    addLabelled(choicesLayout, QStringLiteral("Choices, one per line"), m_choices);
    choicesLayout->addWidget(catalogue_parts::note(QStringLiteral("Existing choice labels must be retained."), m_choicesBlock));
    connect(m_choices, &QPlainTextEdit::textChanged, this, [this] { m_form.choicesText = m_choices->toPlainText(); });
    layout->addWidget(m_choicesBlock);
    m_active = new QCheckBox(QStringLiteral("Active"), this);
    m_active->setAccessibleName(QStringLiteral("Active"));
    m_active->setChecked(m_form.active);
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) { m_form.active = on; });
    layout->addWidget(m_active);
    m_error = dialog_parts::errorLine(this, QStringLiteral("fieldError"));
    layout->addWidget(m_error);
    m_retryNote = catalogue_parts::note(
        QStringLiteral("Retry uses the same request. Close and reopen to review saved details or make changes."), this);
    layout->addWidget(m_retryNote);
    auto *buttons = new QDialogButtonBox(this);
    m_close = dialog_parts::addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole, "text");
    connect(m_close, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    m_save = dialog_parts::addButton(buttons, QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(buttons);
    refresh();
}

// Sets all states from the form and m_saving. The form's request decides whether the values are
// frozen; if so, the inputs stay locked after a save has ended and the button offers the retry.
void CatalogueFieldDialog::refresh()
{
    const bool frozen = m_form.request()->holdsFrozen();
    const bool open = !frozen && !m_saving;
    m_label->setEnabled(open);
    // The kind can be chosen only for a new field; an existing one keeps its kind.
    m_kind->setEnabled(open && !m_form.editing());
    m_choicesBlock->setVisible(m_form.kind == QLatin1String("choice"));
    m_choices->setEnabled(open);
    m_active->setEnabled(open);
    m_retryNote->setVisible(frozen && !m_saving);
    m_close->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_save->setText(m_saving ? QStringLiteral("Saving…") : frozen ? QStringLiteral("Retry save") : QStringLiteral("Save"));
    m_save->setAccessibleName(m_save->text());
}

// Sends the form and closes the dialog on success. On failure the dialog stays open, with the
// error shown and the button as refresh() finds the request.
QCoro::Task<> CatalogueFieldDialog::save()
{
    if (m_saving)
        co_return;
    const QPointer<CatalogueFieldDialog> self(this);
    // Set before refresh() and before the first wait, so that the inputs are locked and another
    // click returns at once.
    m_saving = true;
    dialog_parts::showError(m_error, QString());
    refresh();
    QCoro::Task<WriteResult> saving = m_form.save(m_api);
    const WriteResult result = co_await std::move(saving);
    // The dialog may be gone after the wait, so no member may be touched before this test.
    if (!self)
        co_return;
    m_saving = false;
    if (result.succeeded()) {
        finish(QDialog::Accepted);
        co_return;
    }
    // A result can be unsuccessful without carrying a failure; then no message is shown, but the
    // inputs still get their state back.
    if (result.failure)
        dialog_parts::showError(m_error, m_describe(result.failure->error));
    refresh();
}

CatalogueFieldsDialog::CatalogueFieldsDialog(QWidget *context, std::shared_ptr<Api> api, Json fields,
                                             DescribeFunction describe)
    : SheetDialog(context), m_api(std::move(api)), m_describe(std::move(describe)), m_fields(std::move(fields))
{
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, QStringLiteral("Catalogue specification fields"),
                                                       QSize(480, 520));
    layout->addWidget(catalogue_parts::note(
        QStringLiteral("Optional product or service details. They do not change stock, prices or receipts. Use no "
                       "medical, identity or other sensitive personal information here."),
        this));
    m_rows = catalogue_parts::scrollingRows(this, layout);
    auto *buttons = new QDialogButtonBox(this);
    m_done = dialog_parts::addButton(buttons, QStringLiteral("Done"), QDialogButtonBox::RejectRole, "text");
    // Done has the reject role for its place in the button box, yet finishes as accepted.
    // manageCatalogueFields() ignores the result, as each field has been saved by its own dialog.
    connect(m_done, &QPushButton::clicked, this, [this] { finish(QDialog::Accepted); });
    m_add = dialog_parts::addButton(buttons, QStringLiteral("Add field"), QDialogButtonBox::ActionRole);
    m_add->setIcon(IconFont::icon(catalogue_parts::Add, palette().color(QPalette::ButtonText)));
    connect(m_add, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    layout->addWidget(buttons);
    rebuild();
}

// Recreates every row from m_fields and m_busy, so call it after changing either of them.
void CatalogueFieldsDialog::rebuild()
{
    catalogue_parts::clearRows(m_rows);
    m_add->setEnabled(!m_busy);
    m_done->setEnabled(!m_busy);
    for (const Json &field : m_fields) {
        auto *row = new QFrame(this);
        row->setObjectName(QStringLiteral("fieldRow"));
        auto *columns = new QHBoxLayout(row);
        auto *texts = new QVBoxLayout;
        const QString label = json::textAt(field, "label");
        texts->addWidget(new QLabel(label, row));
        // Only a value of exactly true counts as active; anything else is listed as archived.
        texts->addWidget(new QLabel(json::textAt(field, "kind") + QStringLiteral(" · ")
                                        + (json::at(field, "active") == Json(true) ? QStringLiteral("Active")
                                                                                   : QStringLiteral("Archived")),
                                    row));
        columns->addLayout(texts, 1);
        QToolButton *edit = catalogue_parts::iconButton(catalogue_parts::Edit, QStringLiteral("Edit field"), label, row);
        edit->setEnabled(!m_busy);
        // The lambda holds its own copy of the field, so it does not depend on m_fields, which
        // edit() replaces.
        connect(edit, &QToolButton::clicked, this, [this, field] { this->edit(field); });
        columns->addWidget(edit);
        // Inserting before the last entry, the stretch, keeps the rows in the order of m_fields.
        m_rows->insertWidget(m_rows->count() - 1, row);
    }
}

// Runs one add or edit from start to finish, with the list's buttons disabled throughout. The
// field is taken by value because rebuild() discards the row, and with it the lambda, that
// supplied it.
QCoro::Task<> CatalogueFieldsDialog::edit(std::optional<Json> field)
{
    if (m_busy)
        co_return;
    const QPointer<CatalogueFieldsDialog> self(this);
    m_busy = true;
    rebuild();
    try {
        QPointer<CatalogueFieldDialog> dialog = new CatalogueFieldDialog(this, m_api, std::move(field), m_describe);
        QCoro::Task<int> running = dialog->run();
        co_await std::move(running);
        if (dialog)
            dialog->deleteLater();
        // The list is read again whatever the field dialog returned, since a save that ended in an
        // error there may still have reached the server.
        QCoro::Task<Json> reading = m_api->list(QString::fromLatin1(CatalogueFieldForm::Path));
        Json fields = co_await std::move(reading);
        if (!self)
            co_return;
        // An answer that is not an array becomes an empty list, so rebuild() only ever walks an
        // array here.
        m_fields = fields.is_array() ? std::move(fields) : Json::array();
    } catch (...) {
        // The exception may arrive after the dialog has gone, and both the message and the rebuild
        // need it. Otherwise the old list stays and the buttons are released below.
        if (!self)
            co_return;
        message(this, m_describe(std::current_exception()));
    }
    m_busy = false;
    rebuild();
}

// Reads the fields before opening anything, so the dialog starts with its rows in place. An error
// in this first read is not caught here; it passes to whoever awaits the task and no dialog opens.
QCoro::Task<> manageCatalogueFields(QWidget *context, std::shared_ptr<Api> api, DescribeFunction describe)
{
    const QPointer<QWidget> owner(context);
    QCoro::Task<Json> reading = api->list(QString::fromLatin1(CatalogueFieldForm::Path));
    Json fields = co_await std::move(reading);
    // If the context went away during the read, there is nothing to open the dialog over.
    if (!owner)
        co_return;
    QPointer<CatalogueFieldsDialog> dialog = new CatalogueFieldsDialog(context, api, std::move(fields), std::move(describe));
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
    if (dialog)
        dialog->deleteLater();
}
