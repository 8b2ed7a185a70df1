/*
 * Fills a quotation form from three reads and posts what was entered as one request. load() must
 * finish before save() does anything, because the form starts in the loading state. The choose and
 * set methods change members without calling the changed callback; load() and save() do call it.
 * body() checks the choices and builds the JSON when the DeskWrite asks for it.
 */
#include "base/desk_kit/confirmed_sender.h"
#include "base/service/quotation_create_form.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"
#include "base/util/describe.h"
#include "base/session/business_list.h"
#include "base/util/compact_list_builder.h"

std::shared_ptr<QuotationCreateForm> QuotationCreateForm::open(std::shared_ptr<Api> api, BranchAccess access,
                                                               std::function<void()> changed,
                                                               Session *session)
{
    return std::shared_ptr<QuotationCreateForm>(
        new QuotationCreateForm(std::move(api), std::move(access), std::move(changed), session));
}

// The validity starts at seven days from now in local time: a form opened on the 1st proposes the
// 8th. The time of day is kept, but body() sends only the date.
QuotationCreateForm::QuotationCreateForm(std::shared_ptr<Api> api, BranchAccess access,
                                         std::function<void()> changed, Session *session)
    : m_scope(std::move(api), session), m_access(std::move(access)), m_changed(std::move(changed)),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed,
                                {QStringLiteral("Create quotation"), QStringLiteral("Retry same quotation"),
                                 QStringLiteral("Saving…"), QString::fromUtf8(RetryLine), true})),
      m_validThrough(Clock::instance().now().toLocalTime().addDays(7))
{ }

void QuotationCreateForm::changed() const
{
    // The callback may be empty, and it stays silent once the scope is no longer current.
    if (m_changed && m_scope.current())
        m_changed();
}

// Reads branches, customers and products one after another and holds them in locals. The members
// are filled after the last wait, so a failed read leaves all three lists empty instead of half
// the form usable.
QCoro::Task<> QuotationCreateForm::load()
{
    // Keeps the form alive across the waits below, whatever its owner does meanwhile.
    const std::shared_ptr<QuotationCreateForm> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    try {
        QCoro::Task<Json> readingBranches = api->list(QStringLiteral("/api/branches/"));
        const Json branches = co_await std::move(readingBranches);
        QCoro::Task<CompactList> readingCustomers = businessList(m_scope.request(), QStringLiteral("customers"));
        CompactList customers = co_await std::move(readingCustomers);
        QCoro::Task<CompactList> readingProducts = businessList(m_scope.request(), QStringLiteral("products"));
        const CompactList products = co_await std::move(readingProducts);
        if (!m_scope.current())
            co_return;
        // Sifted on a worker: a catalogue may hold a hundred thousand products.
        QFuture<CompactList> sifting = QtConcurrent::run([products] {
            return CompactListBuilder::kept(products, [](const CompactRecord &product) {
                return !product.isTrue("archived") && !product.isTrue("serial_tracking");
            });
        });
        CompactList offered = co_await sifting;
        // Asked again because the form may have been closed while the worker was sifting.
        if (!m_scope.current())
            co_return;
        // Branches whose rules do not allow "quotations" are left out, so they cannot be picked
        // from this list.
        for (const Json &branch : branches) {
            if (m_access.allows(json::at(branch, "id"), QStringLiteral("quotations")))
                m_branches.push_back(branch);
        }
        m_customers = std::move(customers);
        m_products = std::move(offered);
    } catch (...) {
        if (!m_scope.current())
            co_return;
        // A load failure appears on the same error line as a failed save.
        m_write->setError(describe(std::current_exception()));
    }
    // Reached after success and failure alike. Until then save() returns false.
    m_loading = false;
    changed();
}

void QuotationCreateForm::chooseDate(const QDate &day)
{
    m_validThrough = QDateTime(day, QTime(0, 0), Qt::LocalTime);
}

// An index outside the list is ignored. A product missing from the loaded list is still stored,
// and the line then keeps its earlier price.
void QuotationCreateForm::chooseProduct(int line, const QString &product)
{
    if (line < 0 || line >= m_lines.size())
        return;
    m_lines[line].product = product;
    if (const std::optional<CompactRecord> candidate = m_products.find(product))
        m_lines[line].unitPrice = candidate->text("selling_price");
}

void QuotationCreateForm::setQuantity(int line, const QString &text)
{
    if (line >= 0 && line < m_lines.size())
        m_lines[line].quantity = text;
}

void QuotationCreateForm::setUnitPrice(int line, const QString &text)
{
    if (line >= 0 && line < m_lines.size())
        m_lines[line].unitPrice = text;
}

void QuotationCreateForm::addLine()
{
    // With 99 lines one more is added; with 100 the call does nothing.
    if (m_lines.size() < MaximumLines)
        m_lines.append(Line());
}

void QuotationCreateForm::removeLine(int line)
{
    // The last line cannot be removed. The list starts with one line, so it is never empty.
    if (m_lines.size() > 1 && line >= 0 && line < m_lines.size())
        m_lines.removeAt(line);
}

Json QuotationCreateForm::body() const
{
    // all_of is true for an empty list, so this test relies on removeLine() keeping at least one
    // line.
    const bool everyItem = std::all_of(m_lines.begin(), m_lines.end(),
                                       [](const Line &line) { return line.product.has_value(); });
    // The text from CheckText is thrown before any JSON is built, so an incomplete form yields no
    // partial body.
    if (!m_branch || !m_customer || !everyItem)
        throw AppError(QString::fromUtf8(CheckText));
    Json body = Json::object();
    body["id"] = json::toStd(m_write->clientId());
    body["branch"] = json::toStd(*m_branch);
    body["customer"] = json::toStd(*m_customer);
    // Only the local calendar day is sent, so the initial time of day and the midnight set by
    // chooseDate() give the same text for the same day.
    body["expires_on"] = json::toStd(m_validThrough.toLocalTime().date().toString(Qt::ISODate));
    body["notes"] = json::toStd(m_terms.trimmed());
    Json lines = Json::array();
    for (const Line &line : m_lines) {
        Json entry = Json::object();
        entry["product"] = json::toStd(*line.product);
        // Sent as typed: the platform checks quantities and the approved price bounds.
        entry["quantity"] = json::toStd(line.quantity);
        entry["unit_price"] = json::toStd(line.unitPrice);
        lines.push_back(std::move(entry));
    }
    body["lines"] = std::move(lines);
    return body;
}

QCoro::Task<bool> QuotationCreateForm::save()
{
    if (sending() || m_loading)
        co_return false;
    const std::shared_ptr<QuotationCreateForm> self = shared_from_this();
    const std::shared_ptr<Api> api = m_scope.api();
    // The lambda uses a bare this, valid because self lives in this frame until the wait ends. The
    // changed() calls on either side of the wait let the view show first the running save and then
    // its outcome.
    QCoro::Task<bool> saving = m_write->submit(
        [this] { return body(); },
        confirmedSender(api, "POST", QStringLiteral("/api/industry/quotations/")));
    changed();
    const bool saved = co_await std::move(saving);
    changed();
    co_return saved;
}
