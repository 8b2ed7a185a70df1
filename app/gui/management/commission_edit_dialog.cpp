/*
 * Shows one dialog for two jobs, recording a payout or setting a commission rate, as
 * m_edit->payout() decides while it is built. What the user enters goes straight into the
 * CommissionEdit, which holds the values; its changed signal refills the choice boxes and redraws.
 * Only the boxes of the job at hand are made, so shared code tests each pointer before use. open()
 * creates the dialog, starts the load, runs it and turns the result into an Outcome.
 */
#include "gui/management/commission_edit_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/kit/labelled.h"

namespace commission_edit_seam {
namespace {
// When set, open() hands it the dialog it has just opened.
std::function<void(CommissionEditDialog *)> g_onOpen;
}
void setOnOpen(std::function<void(CommissionEditDialog *)> onOpen)
{
    g_onOpen = std::move(onOpen);
}
}  // namespace commission_edit_seam

namespace {

const char *const RateNote =
    "Changes affect future service sales. Existing earnings keep their original rate. Percentage commission uses "
    "sales excluding tax.";
const char *const PayoutNote =
    "Record money you have already paid. This action does not send money. Cash payouts reduce your shift’s expected "
    "cash; manually recorded bank/M-Pesa/card payouts are not provider-verified.";

}  // namespace

CommissionEditDialog::CommissionEditDialog(QWidget *context, CommissionEdit::Inputs inputs)
    : DeskWriteDialog(context, QString(), nullptr, 480)
{
    // Made before anything else, since the titles, the write binding and the choice of inputs
    // below are all read from it. As a child of the dialog it is deleted with it.
    m_edit = new CommissionEdit(std::move(inputs), this);
    bindWrite(m_edit->write());
    setWindowTitle(m_edit->title());
    setAccessibleName(m_edit->title());
    setClosesOnOutsideTap(true);
    closeButton()->setText(QStringLiteral("Cancel"));
    closeButton()->setAccessibleName(QStringLiteral("Cancel"));

    QLabel *title = addText(m_edit->title());
    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(18);
    title->setFont(bold);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a busy bar with no percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(QStringLiteral("Loading the choices"));
    fields()->addWidget(m_progress);

    // The inputs share one parent so that redrawInputs() can hide them all at once during loading.
    m_inputs = new QWidget(this);
    auto *column = new QVBoxLayout(m_inputs);
    column->setContentsMargins(0, 0, 0, 0);
    const auto note = [this, column](const QString &text) {
        auto *label = new QLabel(text, m_inputs);
        label->setWordWrap(true);
        label->setAccessibleName(text);
        column->addWidget(label);
    };
    if (m_edit->payout()) {
        // A payout must come with a row, as it is dereferenced here.
        note(QStringLiteral("Staff: ") + json::textAt(*m_edit->inputs().row, "staff_name"));
        note(QString::fromUtf8(PayoutNote));
        m_branch = new QComboBox(m_inputs);
        addLabelled(column, QStringLiteral("Payout branch"), m_branch);
        // activated fires only when the user picks an entry, so selecting one in code never writes
        // back to m_edit. An entry without an id is stored as nullopt, not as an empty string.
        connect(m_branch, &QComboBox::activated, this, [this](int index) {
            const QString value = m_branch->itemData(index).toString();
            m_edit->payoutBranch = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        });
        m_method = new QComboBox(m_inputs);
        for (const char *method : {"cash", "mpesa", "bank", "card"})
            m_method->addItem(QString::fromLatin1(method), QString::fromLatin1(method));
        addLabelled(column, QStringLiteral("Payment method"), m_method);
        connect(m_method, &QComboBox::activated, this, [this](int index) {
            if (index >= 0)
                m_edit->method = m_method->itemData(index).toString();
        });
        m_reference = new QLineEdit(m_inputs);
        addLabelled(column, QStringLiteral("Payment reference (required for noncash)"), m_reference);
        connect(m_reference, &QLineEdit::textEdited, this, [this](const QString &text) { m_edit->reference = text; });
        addLockable(m_branch);
        addLockable(m_method);
        addLockable(m_reference);
    } else {
        note(QString::fromUtf8(RateNote));
        m_staff = new QComboBox(m_inputs);
        addLabelled(column, QStringLiteral("Staff member"), m_staff);
        connect(m_staff, &QComboBox::activated, this, [this](int index) {
            const QString value = m_staff->itemData(index).toString();
            m_edit->staff = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        });
        m_service = new QComboBox(m_inputs);
        addLabelled(column, QStringLiteral("Service"), m_service);
        connect(m_service, &QComboBox::activated, this, [this](int index) {
            const QString value = m_service->itemData(index).toString();
            m_edit->service = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
        });
        m_basis = new QComboBox(m_inputs);
        m_basis->addItem(QStringLiteral("Percentage of sales excluding tax"), QStringLiteral("percent"));
        m_basis->addItem(QStringLiteral("Fixed amount per service unit"), QStringLiteral("fixed"));
        addLabelled(column, QStringLiteral("Commission basis"), m_basis);
        // The amount's caption is asked for again right after the basis changes, without waiting
        // for the changed signal.
        connect(m_basis, &QComboBox::activated, this, [this](int index) {
            if (index >= 0)
                m_edit->kind = m_basis->itemData(index).toString();
            redrawInputs();
        });
        addLockable(m_staff);
        addLockable(m_service);
        addLockable(m_basis);
    }
    m_amount = new QLineEdit(m_edit->amount, m_inputs);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountLabel = addLabelled(column, m_edit->amountLabel(), m_amount);
    // textEdited reports typing only, not setText(). The amount is passed on as typed; nothing is
    // parsed here.
    connect(m_amount, &QLineEdit::textEdited, this, [this](const QString &text) { m_edit->amount = text; });
    addLockable(m_amount);
    fields()->addWidget(m_inputs);

    setSubmit([this]() -> QCoro::Task<bool> {
        QCoro::Task<bool> saving = m_edit->save();
        co_return co_await std::move(saving);
    });
    // Holds back submitting while the choices load and the inputs are hidden.
    setCanSubmit([this] { return !m_edit->loading(); });
    setOnRedraw([this] { redrawInputs(); });
    // The boxes are refilled before the redraw. Each refill starts from an empty box, so the
    // selection is restored from the value in m_edit.
    connect(m_edit, &CommissionEdit::changed, this, [this] {
        if (m_staff)
            fill(m_staff, m_edit->inputs().staffChoices, "staff", "staff_name", m_edit->staff);
        if (m_service)
            fill(m_service, m_edit->services(), "id", "name", m_edit->service);
        if (m_branch)
            fill(m_branch, m_edit->branches(), "id", "name", m_edit->payoutBranch);
        redraw();
    });
    // Draws the first state, before any changed signal has come.
    redraw();
}

// Rebuilds a box from the records, with the name as the visible text and the id as the item's
// data, which is what the activated handlers read back. The blocker keeps listeners from hearing
// the steps in between.
void CommissionEditDialog::fill(QComboBox *box, const Json &records, const char *idKey, const char *nameKey,
                                const std::optional<QString> &current)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (const Json &record : records)
        box->addItem(json::textAt(record, nameKey), json::textAt(record, idKey));
    // Qt selects the first item added to an empty box, so -1 has to be set when there is no
    // current id; otherwise the box would show a choice that m_edit does not hold. findData() also
    // gives -1 for an id that is not among the records.
    box->setCurrentIndex(current ? box->findData(*current) : -1);
}

// Brings the widgets in line with m_edit: the bar or the inputs, the amount's caption for eye and
// screen reader, and the selected basis or method.
void CommissionEditDialog::redrawInputs()
{
    const bool loading = m_edit->loading();
    m_progress->setVisible(loading);
    m_inputs->setVisible(!loading);
    m_amountLabel->setText(m_edit->amountLabel());
    m_amount->setAccessibleName(m_edit->amountLabel());
    if (m_basis)
        m_basis->setCurrentIndex(m_basis->findData(m_edit->kind));
    if (m_method)
        m_method->setCurrentIndex(m_method->findData(m_edit->method));
}

QCoro::Task<CommissionEditDialog::Outcome> CommissionEditDialog::open(QWidget *context, CommissionEdit::Inputs inputs)
{
    auto *dialog = new CommissionEditDialog(context, std::move(inputs));
    // The dialog and its m_edit go away after closing, so past the co_await only result and sent
    // may be read.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Read after the dialog has gone: the flag outlives it.
    const std::shared_ptr<const bool> sent = dialog->m_edit->sentFlag();
    // Not awaited, so the dialog can open with its progress bar while the choices are fetched.
    dialog->m_edit->load();
    // Queued, so the hook runs from the event loop after run() has been called below. With the
    // dialog as context, the call is dropped if the dialog is deleted first.
    if (commission_edit_seam::g_onOpen)
        QTimer::singleShot(0, dialog, [dialog] { commission_edit_seam::g_onOpen(dialog); });
    QCoro::Task<int> running = dialog->run();
    const int result = co_await std::move(running);
    // Any other result is told apart by the flag: false means the dialog closed before a send,
    // true that something was sent, so the caller cannot assume that nothing changed.
    if (result == QDialog::Accepted)
        co_return Outcome::Saved;
    co_return *sent ? Outcome::ClosedAfterSend : Outcome::Untouched;
}
