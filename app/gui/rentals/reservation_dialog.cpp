/*
 * Collects a reservation of hire assets and hands it to RentalFormDialog for posting. The controls
 * write the user's choices into members (branch, customer, moments, chosen asset ids), and body()
 * builds the request from those members and the notes, not from the other widgets. Choosing a
 * branch resets the chosen ids and rebuilds the asset list; a change of assets or moments ends in
 * updateProposal, which prices the current state anew.
 */
#include "gui/rentals/reservation_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/rentals/rental_requests.h"
#include "base/util/describe.h"
#include "gui/rentals/rental_inputs.h"

namespace {

constexpr int IdRole = Qt::UserRole + 1;

QString assetTitle(const Json &asset)
{
    return json::textAt(asset, "tag") + QStringLiteral(" · ") + json::textAt(asset, "name");
}

QString assetSubtitle(const Json &asset)
{
    QString rates;
    // Rates that cannot be described put the error text into that asset's row, so one bad record
    // does not keep the rest of the list from showing.
    try {
        rates = rateDescription(asset);
    } catch (...) {
        rates = describe(std::current_exception());
    }
    return rates + QStringLiteral(" · Deposit ") + json::textAt(asset, "required_deposit") + QStringLiteral(" · ")
           + json::textAt(asset, "status");
}

}  // namespace

// m_pricing, m_start and m_due are read from m_setup, as setup has been moved from by then. This
// relies on m_setup being declared before them in the class.
ReservationDialog::ReservationDialog(QWidget *page, ReservationSetup setup)
    : RentalFormDialog(page, QStringLiteral("Reserve physical hire assets")), m_setup(std::move(setup)),
      m_pricing(m_setup.assets), m_start(m_setup.start), m_due(m_setup.due)
{
    // No branch is preselected, so m_branchId stays empty and the asset list has no rows until the
    // user picks one.
    m_branch = rental_inputs::choice(this, QStringLiteral("Branch"), m_setup.branches,
                                     [](const Json &branch) { return json::textAt(branch, "name"); }, std::nullopt,
                                     [this](const QString &id) { chooseBranch(id); });

    // The customer list may be long: it is searched in a dialog.
    m_customer = rental_inputs::customerChoice(this, QStringLiteral("Customer"), m_setup.customers,
                                               [this](const QString &id) { m_customerId = id; });

    m_startButton = rental_inputs::momentButton(this, QStringLiteral("Start: "), m_start, [this](UtcInstant start) {
        m_start = start;
        updateProposal();
    });
    m_dueButton = rental_inputs::momentButton(this, QStringLiteral("Due: "), m_due, [this](UtcInstant due) {
        m_due = due;
        updateProposal();
    });
    rental_inputs::note(this, QStringLiteral("Rates are per commenced 24 hours. Availability is checked against "
                                             "overlapping reservations when saved. An overdue item cannot be handed "
                                             "over twice."));
    m_proposal = addText(QString());

    auto *caption = new QLabel(QStringLiteral("Hire assets"), this);
    m_assets = new QListWidget(this);
    m_assets->setAccessibleName(QStringLiteral("Hire assets"));
    m_assets->setUniformItemSizes(true);
    m_assets->setMinimumHeight(220);
    caption->setBuddy(m_assets);
    fields()->addWidget(caption);
    fields()->addWidget(m_assets);
    addLockable(m_assets);
    // The rows are checkable but not editable, so a change made by the user is a tick or its
    // removal. The set of ids follows it, and the set is what gets priced and posted.
    connect(m_assets, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QString id = item->data(IdRole).toString();
        if (item->checkState() == Qt::Checked)
            m_chosen.insert(id);
        else
            m_chosen.remove(id);
        updateProposal();
    });

    m_notes = rental_inputs::lines(this, QStringLiteral("Agreement notes / condition"), 2);
    updateProposal();
}

void ReservationDialog::setMoments(UtcInstant start, UtcInstant due)
{
    m_start = start;
    m_due = due;
    m_startButton->setText(rental_inputs::momentCaption(QStringLiteral("Start: "), start));
    m_dueButton->setText(rental_inputs::momentCaption(QStringLiteral("Due: "), due));
    updateProposal();
}

void ReservationDialog::chooseBranch(const QString &branch)
{
    m_branchId = branch;
    // The rebuilt rows all start unchecked, so the set has to be emptied with them; otherwise
    // assets of the former branch would still be priced and posted unseen. Picking the same branch
    // again clears the ticks too.
    m_chosen.clear();
    showAssets();
    updateProposal();
}

void ReservationDialog::showAssets()
{
    // Keeps the itemChanged handler, which edits m_chosen and reprices, from running during the
    // rebuild. Only the widget's own signals are blocked; the view still follows its model.
    const QSignalBlocker quiet(m_assets);
    m_assets->clear();
    for (const Json &asset : m_setup.assets) {
        const QString status = json::textAt(asset, "status");
        // An asset now on hire is listed as well, since it can be reserved for a later period;
        // overlaps are checked on saving. Other statuses get no row.
        if (json::textAt(asset, "branch") != m_branchId.value_or(QString())
            || (status != QLatin1String("available") && status != QLatin1String("on_hire")))
            continue;
        auto *item = new QListWidgetItem(assetTitle(asset) + QLatin1Char('\n') + assetSubtitle(asset));
        item->setData(IdRole, json::textAt(asset, "id"));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_assets->addItem(item);
    }
}

void ReservationDialog::updateProposal()
{
    const QString line = m_pricing.line(m_chosen, m_start, m_due);
    m_proposal->setText(line);
    m_proposal->setAccessibleName(line);
}

Json ReservationDialog::body() const
{
    // Branch and customer are passed on as optionals, still empty when the user chose none.
    return rental_requests::reservation(clientId(), m_branchId, m_customerId, m_chosen, m_start, m_due,
                                        m_notes->toPlainText());
}

QCoro::Task<bool> ReservationDialog::run(std::shared_ptr<Api> api)
{
    // The body goes in as a callback, so it is read when the base class asks for it and not now,
    // before the user has filled in the form.
    auto pending = RentalFormDialog::run(std::move(api), QStringLiteral("/api/industry/rentals/contracts/"),
                                             [this] { return body(); });
    co_return co_await std::move(pending);
}
