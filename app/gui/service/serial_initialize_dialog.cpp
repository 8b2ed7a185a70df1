/*
 * Takes the manufacturer serials for a product's existing stock, in one text box per branch. The
 * chosen product and the typed text go to the shared SerialInitializeForm, whose callback leads to
 * redrawForm(); that adds boxes for new branches and sets texts, visibility and buttons from the
 * form. Submitting calls enable() on the form. runSerialInitialize() opens the dialog and ends
 * when it closes, without telling the caller whether anything changed.
 */
#include "gui/service/serial_initialize_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/net/api.h"
#include "gui/kit/labelled.h"
#include "gui/kit/limited_text_edit.h"
#include "gui/records/searchable_record_picker.h"

namespace {

// Serials of a branch's whole stock; far more than any shop holds of one product.
constexpr int SerialsTextLimit = 1000000;

}  // namespace

SerialInitializeDialog::SerialInitializeDialog(QWidget *context, std::shared_ptr<Api> api, CompactList candidates,
                                               Session *session)
    : DeskWriteDialog(context, QStringLiteral("Initialize existing stock serials"), nullptr, 520)
{
    setObjectName(QStringLiteral("serial-initialize"));
    m_form = SerialInitializeForm::open(
        std::move(api), std::move(candidates), [this] { redraw(); }, session);
    addText(QString::fromUtf8(SerialInitializeForm::ExplanationText));
    m_product = new SearchableRecordPicker(
        QStringLiteral("Product"), std::nullopt, m_form->candidates(),
        [](const Json &product) { return SerialInitializeForm::candidateLabel(product); },
        [this](const QString &id) {
            m_product->setValue(id);
            m_form->choose(id);
        },
        this);
    fields()->addWidget(m_product);
    // Starts empty. Its own box keeps the branch fields between the product picker and the
    // no-stock text, though redrawForm() adds them much later.
    m_fieldsBox = new QWidget(this);
    auto *column = new QVBoxLayout(m_fieldsBox);
    column->setContentsMargins(0, 0, 0, 0);
    fields()->addWidget(m_fieldsBox);
    m_noStock = new QLabel(QString::fromUtf8(SerialInitializeForm::NoStockText), this);
    m_noStock->setWordWrap(true);
    m_noStock->setAccessibleName(m_noStock->text());
    fields()->addWidget(m_noStock);

    bindWrite(m_form->write());
    // Reading a product's stock counts as saving: nothing closes the dialog meanwhile.
    setDismissGuard([this] { return !m_form->saving(); });
    setSubmit([this] { return m_form->enable(); });
    setCanSubmit([this] { return m_form->canEnable(); });
    setOnRedraw([this] { redrawForm(); });
    redraw();
}

// The form's callback captures this, so the form is closed before the widgets go.
SerialInitializeDialog::~SerialInitializeDialog()
{
    m_form->close();
}

// Safe to repeat: existing fields are reused, so typed text and the cursor survive a redraw that
// changes nothing.
void SerialInitializeDialog::redrawForm()
{
    auto *column = static_cast<QVBoxLayout *>(m_fieldsBox->layout());
    QSet<QString> shown;
    for (const Json &balance : m_form->balances()) {
        const QString branch = json::textAt(balance, "branch");
        shown.insert(branch);
        // A field is made the first time a balance row names its branch and kept until the
        // dialog closes.
        if (!m_fields.contains(branch)) {
            auto *input = new LimitedTextEdit(SerialsTextLimit, 4, m_fieldsBox);
            input->setPlaceholderText(QStringLiteral("One manufacturer serial per line"));
            // Added without a caption, which is set below on each redraw because a quantity may
            // change, for example to "Main · 12 units".
            QLabel *label = addLabelled(column, QString(), input);
            connect(input, &QPlainTextEdit::textChanged, this,
                    [this, input, branch] { m_form->setSerials(branch, input->toPlainText()); });
            m_fields.insert(branch, input);
            m_labels.insert(branch, label);
        }
        const QString caption = json::textAt(balance, "branch_name") + QStringLiteral(" · ")
                                + json::textAt(balance, "quantity") + QStringLiteral(" units");
        m_labels.value(branch)->setText(caption);
        m_fields.value(branch)->setAccessibleName(caption);
        // Written only on a difference: setPlainText() resets the cursor and the undo history,
        // which would disturb someone typing.
        if (m_fields.value(branch)->toPlainText() != m_form->serials(branch)) {
            // Keeps textChanged silent, so text that came from the form is not sent back to
            // setSerials().
            const QSignalBlocker blocker(m_fields.value(branch));
            m_fields.value(branch)->setPlainText(m_form->serials(branch));
        }
    }
    // Fields without a current balance are hidden, not deleted. Going from a product held in
    // branches A and B to one held only in B hides A and keeps B, and A's field is used again if
    // it returns.
    for (auto it = m_fields.constBegin(); it != m_fields.constEnd(); ++it) {
        it.value()->setVisible(shown.contains(it.key()));
        m_labels.value(it.key())->setVisible(shown.contains(it.key()));
        it.value()->setEnabled(!m_form->locked());
    }
    m_product->setEnabled(!m_form->locked());
    // Needs a chosen product without balance rows, so the text stays hidden before the first
    // choice.
    m_noStock->setVisible(m_form->product().has_value() && m_form->balances().empty());
    mainButton()->setText(m_form->buttonText());
    mainButton()->setAccessibleName(m_form->buttonText());
    mainButton()->setEnabled(m_form->canEnable());
    // Follows the same condition as the dismiss guard, so the button never offers a close that the
    // guard forbids.
    closeButton()->setEnabled(!m_form->saving());
}

QCoro::Task<> runSerialInitialize(QWidget *context, std::shared_ptr<Api> api, CompactList candidates,
                                  Session *session)
{
    auto *dialog = new SerialInitializeDialog(context, std::move(api), std::move(candidates), session);
    // The dialog deletes itself on closing, so the pointer is not used after the await.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> running = dialog->run();
    co_await std::move(running);
}
