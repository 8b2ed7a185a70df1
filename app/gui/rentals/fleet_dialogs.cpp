/*
 * Builds the forms for hire assets: rates, state, the charge service, moves between branches and
 * registration. The free functions create a RentalFormDialog, add inputs and await run with a
 * function that turns the entries into a request. Registration is a class because its serial list
 * depends on the chosen branch and is fetched while the form is open. Its callbacks keep m_inputs
 * current, showSerials redraws from that state, and typed text is merged in only when the request
 * is built.
 */
#include "gui/rentals/fleet_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/rentals/rental_desk_rules.h"
#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "gui/rentals/rental_inputs.h"

namespace {

// Thirty days times 24 hours is 720. By this rule a hire lasting a 31-day month, 744 hours, has
// started a second period.
const QString RatesNote = QStringLiteral("Each started period is charged in full. Thirty days means 720 elapsed hours, not a "
                                         "calendar month.");

// The four rate inputs of an asset, in the order both asset dialogs show them.
struct RateInputs {
    // Only the two charges need their edits returned, because their text is read at saving time.
    // The billing periods have no member here: their callbacks write straight into the
    // AssetInputs.
    QLineEdit *charge;
    QLineEdit *lateCharge;
};

// The period callbacks keep a reference to inputs, so the object passed in must outlive their use
// by the dialog. Typed charges are not written back to it; the caller reads them from the returned
// edits.
RateInputs addRates(RentalFormDialog *dialog, rental_requests::AssetInputs &inputs)
{
    rental_inputs::periodField(dialog, QStringLiteral("Hire billing period"), inputs.billingPeriod,
                               [&inputs](const QString &key) { inputs.billingPeriod = key; });
    QLineEdit *charge = rental_inputs::field(dialog, QStringLiteral("Charge per commenced hire period"), inputs.charge, true);
    rental_inputs::periodField(dialog, QStringLiteral("Late billing period"), inputs.lateBillingPeriod,
                               [&inputs](const QString &key) { inputs.lateBillingPeriod = key; });
    QLineEdit *late = rental_inputs::field(dialog, QStringLiteral("Charge per commenced late period"), inputs.lateCharge, true);
    return {charge, late};
}

}  // namespace

namespace fleet_dialogs {

QCoro::Task<bool> futureRates(QWidget *page, std::shared_ptr<Api> api, Json asset)
{
    auto *dialog = new RentalFormDialog(page, QStringLiteral("Update future hire rates"));
    // Held by shared pointer because addRates leaves references to the object in callbacks. This
    // local keeps it alive until the coroutine ends, and the body function holds it as well.
    const auto inputs = std::make_shared<rental_requests::AssetInputs>(rental_requests::ratesOf(asset));
    rental_inputs::note(dialog, QStringLiteral("Existing agreements keep their saved rates, billing periods and deposit "
                                               "requirements. Thirty-day billing uses 720 elapsed hours, not a calendar month."));
    const RateInputs rates = addRates(dialog, *inputs);
    QLineEdit *security = rental_inputs::field(dialog, QStringLiteral("Required security"), inputs->security, true);
    // Coroutine parameters are copied into the body functions explicitly: GCC 12 lets a [=]
    // capture of one alias the coroutine's own copy, which is gone when the coroutine ends.
    auto pending = dialog->run(std::move(api), rental_desk::assetAddress(asset, QString()),
                                   [inputs, rates, security, asset = Json(asset)] {
        // Works on a copy, so the shared object keeps its starting charges and the periods picked
        // so far. The three texts then replace the copied amounts, and whatever else ratesOf
        // filled in passes through untouched.
        rental_requests::AssetInputs typed = *inputs;
        typed.charge = rates.charge->text();
        typed.lateCharge = rates.lateCharge->text();
        typed.security = security->text();
        return rental_requests::futureRates(asset, typed);
    }, true);
    co_return co_await std::move(pending);
}

// The status serves both as the last word of the title and as the value requested, so the user
// sees the very word that is sent.
QCoro::Task<bool> assetState(QWidget *page, std::shared_ptr<Api> api, Json asset, QString status)
{
    auto *dialog = new RentalFormDialog(page, QStringLiteral("Set asset to ") + status);
    dialog->addText(json::textAt(asset, "tag") + QStringLiteral(" · ") + json::textAt(asset, "name"));
    QPlainTextEdit *reason = rental_inputs::lines(dialog, QStringLiteral("Required reason"), 2);
    auto pending = dialog->run(std::move(api), rental_desk::assetAddress(asset, QStringLiteral("state")),
                                   [dialog, reason, asset = Json(asset), status = QString(status)] {
        return rental_requests::assetState(dialog->clientId(), asset, status, reason->toPlainText());
    });
    co_return co_await std::move(pending);
}

QCoro::Task<bool> chargeService(QWidget *page, std::shared_ptr<Api> api)
{
    auto *dialog = new RentalFormDialog(page, QStringLiteral("Configure dedicated rental charge service"));
    rental_inputs::note(dialog, QStringLiteral("Creates or reuses the dedicated Rental and hire charges service. It has "
                                               "negotiable pricing and zero minimum because fees come from the agreed rental "
                                               "contract. Confirm your applicable tax settings."));
    QLineEdit *tax = rental_inputs::field(dialog, QStringLiteral("Tax percentage"), QStringLiteral("0"), true);
    QCheckBox *inclusive = rental_inputs::box(dialog, QStringLiteral("Rates include tax"), true);
    // No asset or clientId() goes into this request, only the tax text and the tick. The box
    // starts ticked, so leaving the form alone sends "0" with tax included.
    auto pending = dialog->run(std::move(api), QStringLiteral("/api/industry/rentals/settings/"), [tax, inclusive] {
        return rental_requests::chargeService(tax->text(), inclusive->isChecked());
    }, true);
    co_return co_await std::move(pending);
}

QCoro::Task<bool> dispatch(QWidget *page, std::shared_ptr<Api> api, Json asset, Json destinations)
{
    auto *dialog = new RentalFormDialog(page, QStringLiteral("Dispatch hire asset to another branch"));
    dialog->addText(json::textAt(asset, "tag") + QStringLiteral(" · ") + json::textAt(asset, "name") + QStringLiteral(" · From ")
                    + json::textAt(asset, "branch_name"));
    rental_inputs::note(dialog, QStringLiteral("The asset must be physically available with no outstanding bookings. It cannot "
                                               "be hired while in transit. The destination manager must confirm arrival. This "
                                               "does not move saleable goods stock or create a payment."));
    // Outlives the setup code through the two lambdas that share it: the choice writes the branch
    // id and the body function reads it. With no branch picked, the empty optional goes on to
    // rental_requests::dispatch.
    const auto destination = std::make_shared<std::optional<QString>>();
    rental_inputs::choice(dialog, QStringLiteral("Receiving branch"), destinations,
                          [](const Json &branch) { return json::textAt(branch, "name"); }, std::nullopt,
                          [destination](const QString &id) { *destination = id; });
    QPlainTextEdit *note = rental_inputs::lines(dialog, QStringLiteral("Dispatch inspection and delivery note"), 3);
    auto pending = dialog->run(std::move(api), QStringLiteral("/api/industry/rentals/fleet-transfers/"),
                                   [dialog, destination, note, asset = Json(asset)] {
        return rental_requests::dispatch(dialog->clientId(), asset, *destination, note->toPlainText());
    });
    co_return co_await std::move(pending);
}

// Handles both ends of a transfer. returnSource switches the title, the branch named as the place
// of arrival and the address together; if one of them were changed alone, the user would confirm
// arrival at one branch while the request reported another.
QCoro::Task<bool> completion(QWidget *page, std::shared_ptr<Api> api, Json transfer, bool returnSource)
{
    auto *dialog = new RentalFormDialog(page, returnSource ? QStringLiteral("Confirm asset returned to source")
                                                           : QStringLiteral("Receive fleet asset"));
    dialog->addText(json::textAt(transfer, "tag") + QStringLiteral(" · ") + json::textAt(transfer, "description"));
    dialog->addText(QStringLiteral("Physical arrival at ")
                    + json::textAt(transfer, returnSource ? "source_name" : "destination_name"));
    rental_inputs::note(dialog, QStringLiteral("Do not confirm while the asset is with a driver or still at another branch. "
                                               "This records actual physical custody."));
    // The tick is not tested in this function; its state is handed to fleetCompletion together
    // with the note.
    QCheckBox *inspected = rental_inputs::box(dialog, QStringLiteral("I have inspected the exact physical asset at this branch"));
    QCheckBox *maintenance = rental_inputs::box(dialog, QStringLiteral("Hold in maintenance after inspection"));
    QPlainTextEdit *note = rental_inputs::lines(dialog, QStringLiteral("Arrival condition / inspection note"), 3);
    const QString address =
        rental_desk::transferAddress(transfer, returnSource ? QStringLiteral("return-source") : QStringLiteral("receive"));
    // returnSource is not among the arguments, so the address alone carries whether the asset was
    // received or went back.
    auto pending = dialog->run(std::move(api), address, [dialog, inspected, maintenance, note, transfer = Json(transfer)] {
        return rental_requests::fleetCompletion(dialog->clientId(), transfer, inspected->isChecked(), maintenance->isChecked(),
                                                note->toPlainText());
    });
    co_return co_await std::move(pending);
}

}  // namespace fleet_dialogs

// m_api is kept as a member because two paths need it: loading serials while the form is open, and
// saving. pageError receives the text of a failed serial load and may be empty.
AssetRegistrationDialog::AssetRegistrationDialog(QWidget *page, AssetSetup setup, std::shared_ptr<Api> api,
                                                 std::function<void(QString)> pageError)
    : RentalFormDialog(page, QStringLiteral("Register a reusable hire asset")), m_setup(std::move(setup)),
      m_api(std::move(api)), m_pageError(std::move(pageError))
{
    rental_inputs::note(this, QStringLiteral("Owned hire equipment is a reusable fleet asset. It is not sold at each hire. "
                                             "Optionally allocate a saleable serial unit; that removes one unit from goods "
                                             "stock without recording a sale or loss."));
    rental_inputs::choice(this, QStringLiteral("Fleet branch"), m_setup.branches,
                          [](const Json &branch) { return json::textAt(branch, "name"); }, std::nullopt,
                          [this](const QString &id) { chooseBranch(id); });
    m_tag = rental_inputs::field(this, QStringLiteral("Unique asset tag"));
    m_name = rental_inputs::field(this, QStringLiteral("Asset name"));
    m_description = rental_inputs::lines(this, QStringLiteral("Description / condition"), 2);
    // The period callbacks refer to m_inputs itself, so later picks land in the member that run
    // copies.
    const RateInputs rates = addRates(this, m_inputs);
    m_charge = rates.charge;
    m_lateCharge = rates.lateCharge;
    rental_inputs::note(this, RatesNote);
    m_security = rental_inputs::field(this, QStringLiteral("Refundable security required"), m_inputs.security, true);
    // Without serials on offer, the tick box, button and list are never created. showSerials and
    // updateEnabled test for that, so the branch choice works either way.
    if (m_setup.serialsOffered) {
        m_allocate = rental_inputs::box(this, QStringLiteral("Allocate an available saleable serial to this fleet"));
        // The serial is dropped on ticking and on unticking, so none lingers in m_inputs once
        // allocation is off. Loaded units are kept: ticking again shows the same list with nothing
        // selected.
        connect(m_allocate, &QCheckBox::toggled, this, [this](bool on) {
            m_inputs.allocateSerial = on;
            m_inputs.serial.reset();
            showSerials();
        });
        m_loadSerials = new QPushButton(QStringLiteral("Load available serials"), this);
        m_loadSerials->setAccessibleName(m_loadSerials->text());
        m_loadSerials->setAutoDefault(false);
        fields()->addWidget(m_loadSerials);
        connect(m_loadSerials, &QPushButton::clicked, this, [this] { loadSerials(); });
        // Starts with no entries and no label function because showSerials fills the list itself.
        // The callback only records the id picked.
        m_serial = rental_inputs::choice(this, QStringLiteral("Exact stock serial"), Json::array(), {}, std::nullopt,
                                         [this](const QString &id) { m_inputs.serial = id; });
    }
    // The load button also depends on the write lock, which changes without any input here being
    // touched, so its state is worked out again on redraw too.
    setOnRedraw([this] { updateEnabled(); });
    showSerials();
}

// Forgets the serial and the loaded units along with the old branch. Otherwise a unit from branch
// A could stay selected and be sent with branch B.
void AssetRegistrationDialog::chooseBranch(const QString &branch)
{
    m_inputs.branch = branch;
    // Serials belong to a branch: another branch needs its own list.
    m_inputs.serial.reset();
    m_units = Json::array();
    showSerials();
}

// Rebuilds the serial inputs from m_inputs, m_units and the tick box, so callers change that state
// first and then call this. Loading is not started here; an empty m_units simply gives an empty
// list.
void AssetRegistrationDialog::showSerials()
{
    if (!m_allocate)
        return;
    const bool allocating = m_allocate->isChecked();
    m_loadSerials->setVisible(allocating);
    m_serial->parentWidget()->setVisible(allocating);
    m_serial->clear();
    for (const Json &unit : m_units)
        m_serial->addItem(json::textAt(unit, "serial") + QStringLiteral(" · ") + json::textAt(unit, "product_name"),
                          json::textAt(unit, "id"));
    // QComboBox selects the first entry added to an empty list by itself, which would look like a
    // choice nobody made. Setting -1 clears that, and findData also returns -1 if the remembered
    // serial is not in the list.
    m_serial->setCurrentIndex(m_inputs.serial ? m_serial->findData(*m_inputs.serial) : -1);
    updateEnabled();
}

// Loading needs a branch to ask about and is held back while a write has the form locked. The null
// test covers forms without serials, since the redraw hook calls this for them as well.
void AssetRegistrationDialog::updateEnabled()
{
    if (m_loadSerials)
        m_loadSerials->setEnabled(m_inputs.branch.has_value() && !write()->locked());
}

// Started from the button click with nobody awaiting it, so errors are handled inside. The dialog
// may be closed or given another branch during the wait, and both are checked before the reply is
// used.
QCoro::Task<> AssetRegistrationDialog::loadSerials()
{
    if (!m_inputs.branch)
        co_return;
    const QPointer<AssetRegistrationDialog> self(this);
    // A copy, because m_inputs.branch can change during the wait and the reply has to be matched
    // with the branch it was asked for.
    const QString branch = *m_inputs.branch;
    try {
        QCoro::Task<Json> reading = m_api->list(QStringLiteral("/api/industry/serials/units/?")
                                                + http::queryString({{QStringLiteral("available"), QStringLiteral("true")},
                                                                     {QStringLiteral("branch"), branch}}));
        Json units = co_await std::move(reading);
        // self is tested first, since reading m_inputs after the dialog is gone would touch freed
        // memory. If A was asked for and B is now chosen, A's units are dropped; if the user has
        // gone back to A, they are still right and are kept.
        if (!self || m_inputs.branch != branch)
            co_return;
        m_units = std::move(units);
        showSerials();
    } catch (...) {
        // m_pageError is a member too, so self must be tested before it. A failed load leaves
        // m_units as it was, and the user can press the button again.
        if (self && m_pageError)
            m_pageError(describe(std::current_exception()));
    }
}

QCoro::Task<bool> AssetRegistrationDialog::run()
{
    // Passes a copy of m_api instead of moving it, because loadSerials still needs the member
    // while the form is open.
    auto pending = RentalFormDialog::run(m_api, QStringLiteral("/api/industry/rentals/assets/"), [this] {
        // The copy already holds what the callbacks stored: branch, billing periods and the serial
        // choice. Typed fields are added on top at this point, so m_inputs itself is not altered
        // by building a request.
        rental_requests::AssetInputs typed = m_inputs;
        typed.tag = m_tag->text();
        typed.name = m_name->text();
        typed.description = m_description->toPlainText();
        typed.charge = m_charge->text();
        typed.lateCharge = m_lateCharge->text();
        typed.security = m_security->text();
        return rental_requests::assetRegistration(clientId(), typed);
    });
    co_return co_await std::move(pending);
}
