/*
 * Narrows a list of recorded sales to those whose branch runs distribution, then gathers one
 * delivery order and posts it. The caller passes the result of offeredSales() to open(). After
 * that, chooseSale() reads the staff of the sale's branch, the setters store the typed text, and
 * save() lets the DeskWrite call body() for the JSON. The scope decides whether a late reply may
 * still touch the state or reach the changed callback.
 */
#include "base/desk_kit/confirmed_sender.h"
#include "base/service/delivery_preparation.h"

#include "base/net/api.h"
#include "base/service/distribution_desk.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"

#include <string>
#include <unordered_map>

// Anything but a JSON array gives an empty list rather than an error.
std::vector<DeliveryPreparation::SaleChoice> DeliveryPreparation::offeredSales(const Json &sales,
                                                                               const BranchAccess &access)
{
    std::vector<SaleChoice> offered;
    if (!sales.is_array())
        return offered;
    offered.reserve(sales.size());
    // A business has a few branches and many sales: each branch is decided once.
    std::unordered_map<std::string, std::optional<QString>> branches;
    const QString distribution = QStringLiteral("distribution");
    for (const Json &sale : sales) {
        const Json &branch = json::at(sale, "branch");
        // A text branch is keyed by its own characters and any other value by its JSON form, so a
        // numeric 7 is looked up as "7".
        const std::string key = branch.is_string() ? branch.get_ref<const std::string &>() : branch.dump();
        auto decided = branches.find(key);
        if (decided == branches.end()) {
            const bool runs = access.allows(branch, distribution);
            // A refused branch is stored too, as nullopt, so its later sales are skipped without
            // asking the access rules again.
            decided =
                branches.emplace(key, runs ? std::optional<QString>(json::text(branch)) : std::nullopt).first;
        }
        if (!decided->second)
            continue;
        const QString id = json::textAt(sale, "id");
        const QString receipt = json::textAt(sale, "receipt");
        // A sale with id "41" and no receipt is labelled "41".
        offered.push_back({id, receipt.isEmpty() ? id : receipt, *decided->second});
    }
    return offered;
}

std::shared_ptr<DeliveryPreparation> DeliveryPreparation::open(std::shared_ptr<Api> api,
                                                               std::vector<SaleChoice> sales,
                                                               std::function<void()> changed,
                                                               Session *session)
{
    return std::shared_ptr<DeliveryPreparation>(
        new DeliveryPreparation(std::move(api), std::move(sales), std::move(changed), session));
}

DeliveryPreparation::DeliveryPreparation(std::shared_ptr<Api> api, std::vector<SaleChoice> sales,
                                         std::function<void()> changed, Session *session)
    : m_scope(std::move(api), session), m_sales(std::move(sales)), m_changed(std::move(changed)),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed,
                                {QStringLiteral("Confirm"), QStringLiteral("Retry same request"),
                                 QStringLiteral("Saving…"), QString::fromUtf8(DistributionDesk::RetryLine),
                                 true}))
{ }

void DeliveryPreparation::changed() const
{
    if (m_changed && m_scope.current())
        m_changed();
}

// The sale is taken by value because the coroutine still compares it after the wait, when a
// caller's reference could be gone.
QCoro::Task<> DeliveryPreparation::chooseSale(QString sale)
{
    // Holds the object in the coroutine frame, so it outlives the wait even if the last outside
    // owner lets go.
    const std::shared_ptr<DeliveryPreparation> self = shared_from_this();
    QString branch;
    for (const SaleChoice &choice : m_sales) {
        if (choice.id == sale)
            branch = choice.branch;
    }
    // Set before the wait because it also identifies the request. If A is chosen and then B, A's
    // reply finds B here and leaves, and the loading flag stays up for B.
    m_sale = sale;
    m_staff.reset();
    m_staffOptions = Json::array();
    m_staffLoading = true;
    m_staffError.reset();
    changed();
    std::optional<Json> staff;
    std::optional<QString> failure;
    try {
        QCoro::Task<Json> reading = m_scope.api()->list(DistributionDesk::staffOptionsPath(branch));
        staff = co_await std::move(reading);
    } catch (...) {
        // Kept in a local so that a failure for an abandoned sale is dropped by the same check as
        // a success.
        failure = describe(std::current_exception());
    }
    // Staff of a sale that is no longer chosen would be offered for the wrong branch.
    if (!m_scope.current() || m_sale != sale)
        co_return;
    if (staff)
        m_staffOptions = std::move(*staff);
    // On success this is nullopt; on failure the option list stays the empty array set above.
    m_staffError = failure;
    m_staffLoading = false;
    changed();
}

Json DeliveryPreparation::body() const
{
    // Staff can be set while the list is still loading, so the loading flag is tested as well as
    // the choice. Recipient, contact and address are not tested and may go out empty.
    if (!m_sale || !m_staff || m_staffLoading)
        throw AppError(QString::fromUtf8(CheckText));
    Json body = Json::object();
    body["id"] = json::toStd(m_write->clientId());
    body["sale"] = json::toStd(*m_sale);
    body["assigned_to"] = json::toStd(*m_staff);
    body["recipient"] = json::toStd(m_recipient.trimmed());
    body["contact"] = json::toStd(m_contact.trimmed());
    body["address"] = json::toStd(m_address.trimmed());
    return body;
}

// Returns false at once while an earlier save is running, so a second press starts no second
// request.
QCoro::Task<bool> DeliveryPreparation::save()
{
    if (m_write->saving())
        co_return false;
    const std::shared_ptr<DeliveryPreparation> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    // The lambda holds a bare this, which self keeps valid until the wait ends. QCoro tasks start
    // eagerly, so submit() has already begun when changed() runs below.
    QCoro::Task<bool> sending = m_write->submit(
        [this] { return body(); },
        confirmedSender(api, "POST", QStringLiteral("/api/industry/distribution/orders/")));
    changed();
    const bool done = co_await std::move(sending);
    changed();
    co_return done;
}
