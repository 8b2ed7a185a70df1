/*
 * Collects the input for an appointment or a job card and sends it as one request. load() reads
 * the choices one after another, publishes them together and, when a booking was given, fills the
 * form from it; chooseBranch() then supplies the staff of the chosen branch. The ticked products
 * live in m_items, which body() turns into lines after checking the input for the current mode.
 * The loading coroutines hold a shared pointer to the form and test the scope before they store a
 * reply, so a closed form is left alone. Errors from loading, prefilling and saving all end up in
 * m_write.
 */
#include "base/service/workflow_create_form.h"

#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/util/form_query.h"
#include "base/util/local_time_text.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/session/branch_access.h"
#include "base/util/describe.h"
#include "base/session/business_list.h"
#include "base/util/compact_list_builder.h"

namespace {

// A whole number written with digits only (surrounding spaces allowed).
std::optional<int> wholeMinutes(const QString &text)
{
    // The limit of nine digits keeps toInt within range. " 90 " gives 90, while "+90", "1.5" and
    // an empty text give no value, which body() treats as a failed check.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toInt();
}

Json filtered(const Json &records, const std::function<bool(const Json &)> &keep)
{
    // Builds a new array in the order of the input and leaves the input as it was.
    Json out = Json::array();
    for (const Json &record : records) {
        if (keep(record))
            out.push_back(record);
    }
    return out;
}

// The products offered (not archived) and, of them, the services.
struct Offered {
    CompactList products;
    Json services = Json::array();
};

Offered offeredOf(const CompactList &all)
{
    // Works on its argument alone and touches no form state, which is what lets load() run it on
    // another thread. Services are picked from the products already kept, so an archived service
    // appears in neither list.
    Offered offered;
    offered.products = CompactListBuilder::kept(all, [](const CompactRecord &product) { return !product.isTrue("archived"); });
    for (const CompactRecord product : offered.products) {
        if (product.text("item_kind") == QLatin1String("service"))
            offered.services.push_back(product.json());
    }
    return offered;
}

}  // namespace

// The workflows with the detail fields each one asks for. The keys are also the names sent to the
// platform, and body() sends only the fields listed here, so a field added to the screen alone
// would not reach the request. The table is built on first use and handed out by reference.
const QList<std::pair<QString, QStringList>> &WorkflowCreateForm::workflows()
{
    static const QList<std::pair<QString, QStringList>> table = {
        {QStringLiteral("service"), {}},
        {QStringLiteral("repair"),
         {QStringLiteral("device_model"), QStringLiteral("serial_number"),
          QStringLiteral("fault_description"), QStringLiteral("accessories_received"),
          QStringLiteral("condition_received")}},
        {QStringLiteral("garage"),
         {QStringLiteral("vehicle_registration"), QStringLiteral("vehicle_make"),
          QStringLiteral("vehicle_model"), QStringLiteral("odometer"), QStringLiteral("fault_description")}},
        {QStringLiteral("printing"),
         {QStringLiteral("dimensions"), QStringLiteral("material_description"),
          QStringLiteral("print_specification"), QStringLiteral("deliverables")}},
        {QStringLiteral("tailoring"),
         {QStringLiteral("garment_description"), QStringLiteral("measurements"),
          QStringLiteral("material_description")}},
        {QStringLiteral("laundry"),
         {QStringLiteral("garment_description"), QStringLiteral("condition_received")}},
        {QStringLiteral("studio"), {QStringLiteral("deliverables")}},
        {QStringLiteral("cleaning"), {QStringLiteral("material_description")}},
        {QStringLiteral("car_wash"),
         {QStringLiteral("vehicle_registration"), QStringLiteral("vehicle_model"),
          QStringLiteral("condition_received")}},
    };
    return table;
}

QStringList WorkflowCreateForm::detailFields(const QString &workflow)
{
    // An unknown workflow has no detail fields, the same result as for "service", whose list is
    // empty.
    for (const auto &[key, fields] : workflows()) {
        if (key == workflow)
            return fields;
    }
    return {};
}

QString WorkflowCreateForm::label(const QString &key)
{
    // For display only: "car_wash" reads "car wash", while requests keep the underscore.
    return QString(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

std::shared_ptr<WorkflowCreateForm> WorkflowCreateForm::open(std::shared_ptr<Api> api, Mode mode,
                                                             std::optional<Json> booking,
                                                             std::function<void()> changed, Session *session)
{
    // The form has to be owned by a shared_ptr, because load, chooseBranch and save call
    // shared_from_this().
    return std::shared_ptr<WorkflowCreateForm>(
        new WorkflowCreateForm(std::move(api), mode, std::move(booking), std::move(changed), session));
}

WorkflowCreateForm::WorkflowCreateForm(std::shared_ptr<Api> api, Mode mode, std::optional<Json> booking,
                                       std::function<void()> changed, Session *session)
    : m_scope(std::move(api), session), m_mode(mode), m_booking(std::move(booking)), m_changed(std::move(changed)),
      m_write(DeskWrite::create(
          WritePolicy::NeverFreeze,
          {QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("Saving…"), {}, false}))
{ }

void WorkflowCreateForm::changed() const
{
    // Once the scope has ended the callback is no longer called, so a coroutine that finishes late
    // cannot redraw a closed form.
    if (m_changed && m_scope.current())
        m_changed();
}

void WorkflowCreateForm::fail(QString error)
{
    // Load errors share the slot that save errors use, so the form shows one message at a time and
    // a newer one replaces the older.
    m_write->setError(std::move(error));
}

Json WorkflowCreateForm::services() const
{
    return m_services;
}

Json WorkflowCreateForm::product(const QString &id) const
{
    // An id that is not among the offered products gives a null Json; load() tests for that with
    // is_object().
    if (const std::optional<CompactRecord> candidate = m_products.find(id))
        return candidate->json();
    return Json();
}

bool WorkflowCreateForm::ticked(const QString &product) const
{
    for (const Item &item : m_items) {
        if (item.product == product)
            return true;
    }
    return false;
}

QString WorkflowCreateForm::timeText() const
{
    // An appointment needs a time, so its empty text asks for one; for a job card the time is a
    // due date that may stay unset.
    if (m_mode == Mode::Appointment)
        return m_time ? local_time_text::of(*m_time) : QStringLiteral("Choose date and time");
    return m_time ? QStringLiteral("Due: ") + local_time_text::of(*m_time)
                  : QStringLiteral("Optional completion date and time");
}

QCoro::Task<> WorkflowCreateForm::load()
{
    const std::shared_ptr<WorkflowCreateForm> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    // The module that must be open in a branch for this mode; the branch list is filtered by it
    // below.
    const QString module =
        m_mode == Mode::Appointment ? QStringLiteral("appointments") : QStringLiteral("job_cards");
    try {
        // One after the other, as the platform is asked everywhere else.
        QCoro::Task<Json> readingWorkspace = api->get(QStringLiteral("/api/industry/workspace/"));
        const BranchAccess access = BranchAccess::fromWorkspace(co_await std::move(readingWorkspace));
        QCoro::Task<Json> readingBranches = api->list(QStringLiteral("/api/branches/"));
        const Json branches = co_await std::move(readingBranches);
        QCoro::Task<CompactList> readingCustomers = businessList(m_scope.request(), QStringLiteral("customers"));
        CompactList customers = co_await std::move(readingCustomers);
        QCoro::Task<CompactList> readingProducts = businessList(m_scope.request(), QStringLiteral("products"));
        const CompactList products = co_await std::move(readingProducts);
        // One check is enough for the four reads above: their results sit in local variables, and
        // no member has been written yet.
        if (!m_scope.current())
            co_return;
        // Sifted on a worker: a catalogue may hold a hundred thousand products.
        QFuture<Offered> sifting = QtConcurrent::run(offeredOf, products);
        // The form may have been closed during the sifting too, so the scope is tested again
        // before the members are filled.
        Offered offered = co_await sifting;
        if (!m_scope.current())
            co_return;
        // From here to the redraw nothing is awaited, so the lists appear together and never half
        // filled.
        m_branches = filtered(
            branches, [&](const Json &branch) { return access.allows(json::at(branch, "id"), module); });
        m_customers = std::move(customers);
        m_products = std::move(offered.products);
        m_services = std::move(offered.services);
        m_loading = false;
        changed();
    } catch (...) {
        if (!m_scope.current())
            co_return;
        fail(describe(std::current_exception()));
        // Loading ends on failure as well, or the form would go on showing it. Prefilling is
        // skipped, since there are no lists to match the booking against.
        m_loading = false;
        changed();
        co_return;
    }
    if (!m_booking)
        co_return;

    const QString branch = json::textAt(*m_booking, "branch");
    // m_branches holds only branches where the module is allowed, so a booking from any other
    // branch stops here with a message and nothing is prefilled.
    const bool allowed = std::any_of(m_branches.begin(), m_branches.end(), [&](const Json &candidate) {
        return json::textAt(candidate, "id") == branch;
    });
    if (!allowed) {
        fail(QString::fromUtf8(BranchClosedText));
        changed();
        co_return;
    }
    // Must finish before the staff are matched: it clears the staff choice and fills m_staff,
    // which the search below reads.
    QCoro::Task<> choosing = chooseBranch(branch);
    co_await std::move(choosing);
    if (!m_scope.current())
        co_return;
    // Prefilled in one step from the booking.
    m_customer = json::textAt(*m_booking, "customer");
    const QString staff = json::textAt(*m_booking, "staff");
    const bool staffFound = std::any_of(m_staff.begin(), m_staff.end(), [&](const Json &option) {
        return json::textAt(option, "id") == staff;
    });
    // A staff member who is no longer offered leaves the choice empty, and body() then refuses to
    // build a request until someone is picked.
    m_staffId = staffFound ? std::optional<QString>(staff) : std::nullopt;
    m_title = json::textAt(*m_booking, "service_name");
    const Json service = product(json::textAt(*m_booking, "service"));
    // Ticking adds the booked service as a line with quantity 1 at its selling price. A service
    // that has been archived since is not found here.
    if (service.is_object())
        tick(json::textAt(service, "id"), true);
    // One message covers a missing staff member and a missing service; whatever could be filled in
    // stays.
    if (!staffFound || !service.is_object())
        fail(QString::fromUtf8(BookingGoneText));
    changed();
}

QCoro::Task<> WorkflowCreateForm::chooseBranch(std::optional<QString> branch)
{
    const std::shared_ptr<WorkflowCreateForm> self = shared_from_this();
    m_branch = branch;
    // The staff belong to the branch, so the old choice and list go before the new list is
    // requested. Otherwise a person from the previous branch could be saved with the new one.
    m_staffId.reset();
    m_staff = Json::array();
    changed();
    // Choosing no branch only clears the staff; there is nothing to request.
    if (!branch)
        co_return;
    try {
        QCoro::Task<Json> reading =
            m_scope.api()->list(QStringLiteral("/api/industry/staff-options/?")
                                + form_query::join({{QStringLiteral("branch"), *branch}}));
        Json staff = co_await std::move(reading);
        // A reply for a branch the user has since left is dropped.
        if (!m_scope.current() || m_branch != branch)
            co_return;
        m_staff = std::move(staff);
    } catch (...) {
        // Errors follow the same rule as replies: if A is chosen and then B, a failure for A must
        // not show up under B.
        if (!m_scope.current() || m_branch != branch)
            co_return;
        fail(describe(std::current_exception()));
    }
    changed();
}

void WorkflowCreateForm::chooseTime(const QDateTime &local)
{
    // Cuts the time to the whole minute and reads it as local time: 14:30:45 becomes 14:30:00.
    m_time = QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
}

void WorkflowCreateForm::tick(const QString &productId, bool on)
{
    // Removing first means a product has one line at most. Ticking it again therefore starts
    // afresh at the end of the list, with quantity 1 and the selling price, and loses any edits.
    m_items.removeIf([&](const Item &item) { return item.product == productId; });
    if (!on)
        return;
    const Json chosen = product(productId);
    m_items.append({productId, QStringLiteral("1"), json::textAt(chosen, "selling_price")});
}

void WorkflowCreateForm::setItemQuantity(const QString &productId, const QString &text)
{
    // The text is kept as typed and sent as text. A product that is not ticked has no line, so the
    // call changes nothing.
    for (Item &item : m_items) {
        if (item.product == productId)
            item.quantity = text;
    }
}

void WorkflowCreateForm::setItemPrice(const QString &productId, const QString &text)
{
    for (Item &item : m_items) {
        if (item.product == productId)
            item.unitPrice = text;
    }
}

Json WorkflowCreateForm::body() const
{
    // Branch, customer and staff are needed in both modes; the checks after this differ by mode. A
    // throw leaves the form as it was, since the method is const and builds only local values.
    if (!m_branch || !m_customer || !m_staffId)
        throw AppError(QString::fromUtf8(MissingChoicesText));
    Json body = Json::object();
    body["id"] = json::toStd(clientId());
    body["branch"] = json::toStd(*m_branch);
    body["customer"] = json::toStd(*m_customer);
    if (m_mode == Mode::Appointment) {
        // The duration may run from 1 to 1440 minutes, that is up to 24 hours.
        const std::optional<int> minutes = wholeMinutes(m_duration);
        if (!m_service || !m_time || !minutes || *minutes < 1 || *minutes > 1440)
            throw AppError(QString::fromUtf8(AppointmentCheckText));
        body["staff"] = json::toStd(*m_staffId);
        body["service"] = json::toStd(*m_service);
        body["starts_at"] = json::toStd(local_time_text::utcIso(*m_time));
        // The end is derived, not entered: 90 minutes add 5400 seconds, so a start at 14:30 ends
        // at 16:00.
        body["ends_at"] = json::toStd(local_time_text::utcIso(m_time->addSecs(qint64(*minutes) * 60)));
        body["notes"] = json::toStd(m_instructions.trimmed());
        return body;
    }
    // A job card needs a title that is not blank and at least one ticked product.
    if (m_title.trimmed().isEmpty() || m_items.isEmpty())
        throw AppError(QString::fromUtf8(JobCardCheckText));
    body["assigned_to"] = json::toStd(*m_staffId);
    body["title"] = json::toStd(m_title.trimmed());
    body["workflow"] = json::toStd(m_workflow);
    // Links the job card to the booking it was opened from; without one the key is left out.
    if (m_booking)
        body["appointment"] = json::at(*m_booking, "id");
    // With no due time the key is absent rather than null.
    if (m_time)
        body["due_at"] = json::toStd(local_time_text::utcIso(*m_time));
    Json details = Json::object();
    details["customer_instructions"] = json::toStd(m_instructions.trimmed());
    // Only the fields of the chosen workflow are read. Text typed under "garage" for the odometer
    // stays in m_details after a switch to "laundry" but is not sent. Blank fields are left out,
    // unlike customer_instructions, which is sent even when empty.
    for (const QString &field : detailFields(m_workflow)) {
        const QString text = m_details.value(field).trimmed();
        if (!text.isEmpty())
            details[json::toStd(field)] = json::toStd(text);
    }
    body["details"] = std::move(details);
    Json lines = Json::array();
    // Lines go out in the order the products were ticked.
    for (const Item &item : m_items) {
        Json line = Json::object();
        line["product"] = json::toStd(item.product);
        line["quantity"] = json::toStd(item.quantity);
        line["unit_price"] = json::toStd(item.unitPrice);
        lines.push_back(std::move(line));
    }
    body["lines"] = std::move(lines);
    return body;
}

QCoro::Task<bool> WorkflowCreateForm::save()
{
    // A second call during a running save returns false at once and sends nothing.
    if (saving())
        co_return false;
    // The functions passed to submit use this form through a plain pointer, so it has to stay
    // alive until the save has ended.
    const std::shared_ptr<WorkflowCreateForm> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    const QString path = m_mode == Mode::Appointment ? QStringLiteral("/api/industry/appointments/")
                                                     : QStringLiteral("/api/industry/jobs/");
    QCoro::Task<bool> saving = m_write->submit([this] { return body(); },
                                               [this, api, path](Json sent) {
                                                   // Set as the request is handed to the Api, before
                                                   // its outcome is known, so a request that fails sets
                                                   // it too.
                                                   m_sent = true;
                                                   return api->writeRecord("POST", path, std::move(sent));
                                               });
    changed();
    const bool saved = co_await std::move(saving);
    // Redraws whether the save worked or not, so that an error also becomes visible.
    changed();
    co_return saved;
}
