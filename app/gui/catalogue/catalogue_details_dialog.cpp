/*
 * Shows and edits the specification values of one catalogue item in a dialog built around a
 * CatalogueDetails object. That object holds the fields, the edited texts and choices and the
 * busy, loaded and frozen states, while the widgets only mirror it. Its valuesLoaded signal
 * rebuilds the input rows, its changed signal updates what is enabled and shown, and user edits go
 * straight back into its maps by field id. Saving goes through the same object and closes the
 * dialog only on success.
 */
#include "gui/catalogue/catalogue_details_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/records/record_format.h"
#include "gui/catalogue/catalogue_dialog_parts.h"
#include "gui/kit/labelled.h"
#include "gui/records/dialog_parts.h"

// Builds the fixed frame around an empty m_rows column; the inputs come later from rebuildRows(),
// once the fields are known.
CatalogueDetailsDialog::CatalogueDetailsDialog(QWidget *context, std::shared_ptr<Api> api, Json item,
                                               DescribeFunction describe)
    : SheetDialog(context), m_details(new CatalogueDetails(std::move(api), item, std::move(describe), this))
{
    // The item is still needed here, which is why the initialiser list passes it on without
    // std::move.
    const QString heading = json::textAt(item, "name") + QStringLiteral(" specifications");
    setDismissGuard([this] { return !m_details->busy(); });
    QVBoxLayout *layout = catalogue_parts::sheetColumn(this, heading, QSize(480, 560));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *holder = new QWidget(scroll);
    auto *content = new QVBoxLayout(holder);
    content->addWidget(catalogue_parts::note(
        QStringLiteral("Optional catalogue details. Leave blank to clear a value. Dates use YYYY-MM-DD. These details do "
                       "not alter price, stock or tax."),
        holder));
    m_progress = new QProgressBar(holder);
    // An equal minimum and maximum makes Qt draw a moving busy bar instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(4);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading"));
    content->addWidget(m_progress);
    m_empty = catalogue_parts::note(
        QStringLiteral("No fields configured. Use Define catalogue fields in Catalogue studio."), holder);
    content->addWidget(m_empty);
    m_rows = new QVBoxLayout;
    content->addLayout(m_rows);
    m_error = dialog_parts::errorLine(holder, QStringLiteral("detailsError"));
    content->addWidget(m_error);
    content->addStretch(1);
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox(this);
    m_close = dialog_parts::addButton(buttons, QStringLiteral("Close"), QDialogButtonBox::RejectRole, "text");
    connect(m_close, &QPushButton::clicked, this, [this] { finish(QDialog::Rejected); });
    m_reload = dialog_parts::addButton(buttons, QStringLiteral("Reload saved values"), QDialogButtonBox::ResetRole,
                                       "outlined");
    connect(m_reload, &QPushButton::clicked, this, [this] { m_details->load(); });
    m_save = dialog_parts::addButton(buttons, QStringLiteral("Save details"), QDialogButtonBox::AcceptRole);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(buttons);
    // Both connections precede the load() call below, so no signal it emits can be missed. The
    // refresh() in between gives the buttons and notes their state while there is nothing to show
    // yet.
    connect(m_details, &CatalogueDetails::valuesLoaded, this, &CatalogueDetailsDialog::rebuildRows);
    connect(m_details, &CatalogueDetails::changed, this, &CatalogueDetailsDialog::refresh);
    refresh();
    m_details->load();
}

// Replaces all rows with fresh ones from the current fields. Active fields get an input filled
// from the edited texts and choices, archived ones a label with the stored value.
void CatalogueDetailsDialog::rebuildRows()
{
    // An entry is either a label, for an archived field, or a column layout with its widgets
    // inside. Deleting a layout does not delete its widgets, so the inner loop removes them first.
    // They are hidden at once because deleteLater() keeps them alive until control is back in the
    // event loop.
    while (QLayoutItem *entry = m_rows->takeAt(0)) {
        if (QWidget *widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = entry->layout()) {
            while (QLayoutItem *part = inner->takeAt(0)) {
                if (part->widget()) {
                    part->widget()->hide();
                    part->widget()->deleteLater();
                }
                delete part;
            }
        }
        delete entry;
    }
    // The maps still point to the widgets just scheduled for deletion; refresh() and the input
    // getters must not reach those.
    m_texts.clear();
    m_choices.clear();
    QWidget *holder = m_empty->parentWidget();
    for (const Json &field : m_details->fields()) {
        const QString id = json::textAt(field, "id");
        const QString label = json::textAt(field, "label");
        if (!CatalogueDetails::isActive(field)) {
            const Json stored = m_details->storedValue(id);
            auto *line = new QLabel(label + QStringLiteral(" (archived): ")
                                        + (json::isPresent(stored) ? recordTextForm(stored) : QStringLiteral("—")),
                                    holder);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_rows->addWidget(line);
            continue;
        }
        auto *column = new QVBoxLayout;
        if (CatalogueDetails::choosesFromList(field)) {
            auto *choice = new QComboBox(holder);
            // The entry's data is an empty string, so a field without a value finds this entry
            // below and picking it stores an empty choice.
            choice->addItem(QStringLiteral("Not set"), QString());
            if (json::textAt(field, "kind") == QLatin1String("boolean")) {
                choice->addItem(QStringLiteral("Yes"), QStringLiteral("yes"));
                choice->addItem(QStringLiteral("No"), QStringLiteral("no"));
            } else {
                for (const Json &entry : json::at(field, "choices"))
                    choice->addItem(json::text(entry), json::text(entry));
            }
            const QString current = m_details->choices.value(id);
            int index = choice->findData(current);
            if (index < 0) {
                // A stored value outside the choices stays as it is unless another is picked.
                choice->addItem(current, current);
                // With the choices S, M and L, "Not set" makes four entries. A stored XL is not
                // found, is appended as the fifth and selected at index 5 - 1 = 4.
                index = choice->count() - 1;
            }
            choice->setCurrentIndex(index);
            // activated fires only when the user picks an entry, so the setCurrentIndex() call
            // above writes nothing back. textEdited plays the same part for the line edits.
            connect(choice, &QComboBox::activated, this, [this, id, choice] {
                m_details->choices.insert(id, choice->currentData().toString());
            });
            addLabelled(column, label, choice);
            m_choices.insert(id, choice);
        } else {
            auto *input = new QLineEdit(m_details->texts.value(id), holder);
            input->setMaxLength(500);
            // This only suggests a keyboard layout to input methods; it does not stop other
            // characters from being entered.
            if (json::textAt(field, "kind") == QLatin1String("number"))
                input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            connect(input, &QLineEdit::textEdited, this, [this, id](const QString &text) {
                m_details->texts.insert(id, text);
            });
            addLabelled(column, label, input);
            m_texts.insert(id, input);
        }
        m_rows->addLayout(column);
    }
}

// Derives every state from m_details, so it can run at any time and in any order with the other
// signals. Inputs are locked both while busy and while a frozen save waits to be resent.
void CatalogueDetailsDialog::refresh()
{
    const bool busy = m_details->busy();
    const bool frozen = m_details->holdsFrozen();
    // The bar belongs to loading only: a save of values already loaded keeps it hidden. The note
    // on missing fields waits for loaded(), as an empty list before that proves nothing.
    m_progress->setVisible(busy && !m_details->loaded());
    m_empty->setVisible(m_details->loaded() && m_details->fields().empty());
    for (QLineEdit *input : std::as_const(m_texts))
        input->setEnabled(!busy && !frozen);
    for (QComboBox *choice : std::as_const(m_choices))
        choice->setEnabled(!busy && !frozen);
    dialog_parts::showError(m_error, m_details->errorText());
    m_close->setEnabled(!busy);
    m_reload->setEnabled(!busy);
    // Saving needs loaded values, but stays possible while frozen, since that is how the retry is
    // sent. Reloading is also open then, as the way out of the frozen state.
    m_save->setEnabled(!busy && m_details->loaded());
    m_save->setText(frozen ? QStringLiteral("Retry save") : QStringLiteral("Save details"));
    m_save->setAccessibleName(m_save->text());
}

// A failed save leaves the dialog open for a retry. The dialog may be destroyed during the wait,
// so self is tested before finish() touches it.
QCoro::Task<> CatalogueDetailsDialog::save()
{
    const QPointer<CatalogueDetailsDialog> self(this);
    QCoro::Task<bool> saving = m_details->save();
    const bool saved = co_await std::move(saving);
    if (self && saved)
        finish(QDialog::Accepted);
}

QCoro::Task<> CatalogueDetailsDialog::show(QWidget *context, std::shared_ptr<Api> api, Json item,
                                           DescribeFunction describe)
{
    QPointer<CatalogueDetailsDialog> dialog = new CatalogueDetailsDialog(context, std::move(api), std::move(item),
                                                                         std::move(describe));
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
    // The context may have taken the dialog down with it while it was open, in which case the
    // QPointer is null and nothing is left to delete.
    if (dialog)
        dialog->deleteLater();
}
