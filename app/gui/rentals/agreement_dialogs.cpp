/*
 * Builds the forms that change a hire agreement and turns what was entered into a request. The
 * free functions and the two dialog classes follow one path: fill a RentalFormDialog with inputs,
 * derive the address from the agreement, then hand run a function that reads the widgets and
 * builds the request. Picks from lists and moment buttons reach shared or member state through
 * callbacks, while text and tick boxes are read only when that function runs. The bool that run
 * yields goes back to the caller unchanged.
 */
#include "gui/rentals/agreement_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "base/rentals/rental_desk_rules.h"
#include "base/rentals/rental_pricing.h"
#include "base/rentals/rental_settlement.h"
#include "gui/rentals/rental_inputs.h"

namespace {

QString heading(const Json &agreement)
{
    return json::textAt(agreement, "reference") + QStringLiteral(" · ") + json::textAt(agreement, "customer_name");
}

}  // namespace

namespace agreement_dialogs {

// The action settles the title, the inputs and the address together, while line matters only for a
// return. Parameters are taken by value because the coroutine stays suspended while the dialog is
// open, and references to the caller's temporaries would dangle by then.
QCoro::Task<bool> contractAction(QWidget *page, std::shared_ptr<Api> api, Json agreement, QString action, Json line)
{
    const bool returning = action == QLatin1String("return");
    // Any action other than "handover" or "cancel" gets the return title, but the return inputs
    // need exactly "return", so callers must keep to these three words. A line tagged T-4 gives
    // "Return T-4".
    const QString title = action == QLatin1String("handover") ? QStringLiteral("Confirm physical handover")
                          : action == QLatin1String("cancel") ? QStringLiteral("Cancel reservation")
                                                              : QStringLiteral("Return ") + json::textAt(line, "tag");
    auto *dialog = new RentalFormDialog(page, title);
    dialog->addText(heading(agreement));
    QLineEdit *damage = nullptr;
    QCheckBox *maintenance = nullptr;
    // Both input pointers stay null for a handover or a cancellation, so code that reads them has
    // to test returning first, as the body function below does.
    if (returning) {
        rental_inputs::note(dialog, QStringLiteral("Return time is recorded by the server. Late days stop for this asset "
                                                   "now. Record any approved damage charge and whether it needs maintenance."));
        damage = rental_inputs::field(dialog, QStringLiteral("Approved damage charge"), QStringLiteral("0"), true);
        maintenance = rental_inputs::box(dialog, QStringLiteral("Hold in maintenance after return"));
    }
    QPlainTextEdit *note = rental_inputs::lines(dialog, QStringLiteral("Required custody / condition note"), 3);
    // Handover and cancellation build their request from the same arguments, so the address made
    // from action here is what tells the two apart.
    const QString address = rental_desk::agreementAddress(agreement, action);
    // Coroutine parameters are copied into the body function explicitly: GCC 12 lets a [=]
    // capture of one alias the coroutine's own copy, which is gone when the coroutine ends.
    auto pending = dialog->run(std::move(api), address, [dialog, returning, note, damage, maintenance,
                                                             agreement = Json(agreement), line = Json(line)] {
        // The damage charge is handed on as typed text, "0" if the field is left alone; no number
        // is parsed here.
        if (returning)
            return rental_requests::lineReturn(dialog->clientId(), agreement, line, note->toPlainText(), damage->text(),
                                               maintenance->isChecked());
        return rental_requests::custodyChange(dialog->clientId(), agreement, note->toPlainText());
    });
    co_return co_await std::move(pending);
}

QCoro::Task<bool> substitute(QWidget *page, std::shared_ptr<Api> api, Json agreement, Json line, Json candidates)
{
    // Picks wording only. The address and the request are built the same way before and after
    // hand-over, with the agreement itself passed along.
    const bool out = json::textAt(agreement, "status") == QLatin1String("checked_out");
    auto *dialog = new RentalFormDialog(page, QStringLiteral("Substitute ") + json::textAt(line, "tag"));
    rental_inputs::note(dialog, out ? QStringLiteral("Confirm the original physical unit is returned and the replacement is "
                                                     "handed over now. This is a custody swap; it does not charge a second hire.")
                                    : QStringLiteral("Change the reserved physical unit before handover. This does not "
                                                     "record a physical return."));
    rental_inputs::note(dialog, QStringLiteral("The original hire rate, late rate, billing periods and security requirement "
                                               "stay fixed. Any replacement rates shown below are its catalogue rates, not "
                                               "new agreement charges."));
    // Shared between the choice callback, which writes it, and the body function, which reads it
    // later. It stays empty until a replacement is picked, and the empty optional is passed on as
    // it is.
    const auto replacement = std::make_shared<std::optional<QString>>();
    rental_inputs::choice(dialog, QStringLiteral("Replacement in the same branch"), candidates,
                          [](const Json &asset) {
                              return json::textAt(asset, "tag") + QStringLiteral(" · ") + json::textAt(asset, "name")
                                     + QStringLiteral(" · ") + json::textAt(asset, "status");
                          },
                          std::nullopt, [replacement](const QString &id) { *replacement = id; });
    QPlainTextEdit *condition = rental_inputs::lines(
        dialog, out ? QStringLiteral("Original unit condition at physical return")
                    : QStringLiteral("Reason original reserved unit is being replaced"),
        2);
    QCheckBox *maintenance = rental_inputs::box(dialog, QStringLiteral("Hold original unit in maintenance"));
    QPlainTextEdit *reason = rental_inputs::lines(dialog, QStringLiteral("Required reason / customer agreement"), 2);
    const QString address = rental_desk::agreementAddress(agreement, QStringLiteral("substitute"));
    // Widgets are captured as plain pointers and the JSON as copies, as in contractAction, so this
    // function may run only while the dialog still exists.
    auto pending = dialog->run(std::move(api), address, [dialog, replacement, condition, maintenance, reason,
                                                             agreement = Json(agreement), line = Json(line)] {
        return rental_requests::substitution(dialog->clientId(), agreement, line, *replacement, condition->toPlainText(),
                                             maintenance->isChecked(), reason->toPlainText());
    });
    co_return co_await std::move(pending);
}

}  // namespace agreement_dialogs

// Both kinds of change start from the given moments. When extending there is no button for the
// start, so newStart keeps the value it came with and still goes into the proposal and the
// request.
PeriodChangeDialog::PeriodChangeDialog(QWidget *page, Json agreement, bool extend, rental_requests::PeriodChange moments)
    : RentalFormDialog(page, extend ? QStringLiteral("Extend units still out on hire") : QStringLiteral("Reschedule reservation")),
      m_agreement(std::move(agreement)), m_extend(extend), m_moments(moments)
{
    addText(heading(m_agreement));
    rental_inputs::note(this, extend ? QStringLiteral("Only unreturned units receive the new due time and additional agreed "
                                                      "period charges. Returned units keep their saved fees and due dates. "
                                                      "Overdue time cannot be erased by an extension.")
                                     : QStringLiteral("All assets will be checked against the new period. The agreed rates and "
                                                      "security requirement stay unchanged; the number of billed periods may "
                                                      "change."));
    if (!extend) {
        // The pick is stored before the proposal is worked out again, because updateProposal reads
        // the moments from the member and takes no argument.
        rental_inputs::momentButton(this, QStringLiteral("New start: "), m_moments.newStart, [this](UtcInstant start) {
            m_moments.newStart = start;
            updateProposal();
        });
    }
    rental_inputs::momentButton(this, QStringLiteral("New due: "), m_moments.newDue, [this](UtcInstant due) {
        m_moments.newDue = due;
        updateProposal();
    });
    // The moment callbacks above write to this label through updateProposal, and m_proposal is
    // null until here, so they must not fire during construction. The label starts blank and is
    // filled at once by the call that follows.
    m_proposal = addText(QString());
    updateProposal();
    m_reason = rental_inputs::lines(this, QStringLiteral("Required reason / customer approval"), 3);
}

// Recomputes the charge line from the agreement and the current moments. Text and accessible name
// change together, since an accessible name once set does not follow later setText calls and a
// screen reader would announce the old proposal.
void PeriodChangeDialog::updateProposal()
{
    const QString text = rental_pricing::changeProposalLine(m_agreement, m_extend, m_moments.newStart, m_moments.newDue);
    m_proposal->setText(text);
    m_proposal->setAccessibleName(text);
}

// Hides the base class's run, which is why the call inside names RentalFormDialog explicitly. The
// request uses the moments as they stand when the function runs, so the last pick counts.
QCoro::Task<bool> PeriodChangeDialog::run(std::shared_ptr<Api> api)
{
    const QString address =
        rental_desk::agreementAddress(m_agreement, m_extend ? QStringLiteral("extend") : QStringLiteral("reschedule"));
    auto pending = RentalFormDialog::run(std::move(api), address, [this] {
        return rental_requests::periodChange(clientId(), m_agreement, m_extend, m_moments, m_reason->toPlainText());
    });
    co_return co_await std::move(pending);
}

SecurityDialog::SecurityDialog(QWidget *page, Json agreement, bool refund, std::optional<QString> shift)
    : RentalFormDialog(page, refund ? QStringLiteral("Refund unspent security") : QStringLiteral("Receive refundable security")),
      m_agreement(std::move(agreement)), m_refund(refund), m_shift(std::move(shift))
{
    addText(QStringLiteral("Current deposit balance: ") + json::textAt(m_agreement, "deposit_balance")
            + QStringLiteral(". This is security money, not rental income."));
    // Stays empty if depositStart throws an AppError, so the dialog still opens and the user types
    // the amount. Other exception types are not caught here and leave the constructor.
    QString start;
    try {
        start = rental_settlement::depositStart(m_agreement, refund);
    } catch (const AppError &) {
        // A balance that does not read starts the amount empty; the platform checks the rest.
    }
    m_amount = rental_inputs::field(this, QStringLiteral("Amount"), start, true);
    Json methods = Json::array();
    // Id and name are the same word, so the list shows exactly the value that ends up in m_method
    // and in the request.
    for (const char *method : {"cash", "mpesa", "bank", "card"})
        methods.push_back(Json{{"id", method}, {"name", method}});
    // The callback ends in chooseMethod, which uses m_cashNote and m_reference. Both are created
    // further down, so it must not fire before they exist.
    rental_inputs::choice(this, QStringLiteral("Method"), methods, [](const Json &entry) { return json::textAt(entry, "name"); },
                          QStringLiteral("cash"), [this](const QString &method) { chooseMethod(method); });
    m_cashNote = addText(QStringLiteral("Uses your current open shift in this rental branch. Cash movements are recorded once."));
    m_reference = rental_inputs::field(this, QStringLiteral("Manual provider / bank reference (required)"));
    rental_inputs::note(this, QStringLiteral("Noncash references are recorded manually; this does not initiate or verify a "
                                             "money transfer."));
    // Brings the visible inputs in line with the preset method: with "cash" the shift note shows
    // and the reference is hidden.
    chooseMethod(m_method);
}

// Keeps m_method and the visible inputs in step. An empty choice falls back to "cash", so the
// request always names a method. The constructor passes m_method itself, which is harmless because
// the argument is not read after the assignment.
void SecurityDialog::chooseMethod(const QString &method)
{
    m_method = method.isEmpty() ? QStringLiteral("cash") : method;
    const bool cash = m_method == QLatin1String("cash");
    m_cashNote->setVisible(cash);
    // Hides the widget that holds the field, not just the edit, so this relies on
    // rental_inputs::field giving the edit a container of its own.
    m_reference->parentWidget()->setVisible(!cash);
}

QCoro::Task<bool> SecurityDialog::run(std::shared_ptr<Api> api)
{
    auto pending = RentalFormDialog::run(std::move(api), rental_desk::agreementAddress(m_agreement, QStringLiteral("deposits")),
                                             [this] {
                                                 // Hiding the reference does not clear it. If someone
                                                 // types "AB1" under "bank" and then switches to
                                                 // "cash", the text is still in the field, so an
                                                 // empty string is sent in its place.
                                                 const bool cash = m_method == QLatin1String("cash");
                                                 return rental_requests::securityMovement(clientId(), m_refund, m_amount->text(),
                                                                                          m_method,
                                                                                          cash ? QString() : m_reference->text(),
                                                                                          m_shift);
                                             });
    co_return co_await std::move(pending);
}
