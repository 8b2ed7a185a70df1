#include "base/hospitality/dining_order_form.h"

#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "base/hospitality/dining_rules.h"
#include "base/session/list_within.h"
#include "base/session/business_list.h"
#include "base/session/request_scope.h"
#include "base/util/compact_list_builder.h"
#include "base/util/form_query.h"
#include "base/desk_kit/confirmed_sender.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/session/branch_access.h"
#include "base/util/describe.h"

namespace {

DeskWriteTexts texts()
{
    DeskWriteTexts texts;
    texts.confirm = QStringLiteral("Create order");
    texts.retry = QStringLiteral("Retry same order");
    texts.retryLine = QStringLiteral("Retry preserves the submitted order. Close and reopen to change its details.");
    return texts;
}

const QString OrdersPath = QStringLiteral("/api/industry/dining/orders/");

Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(json::toStd(*value)) : Json();
}

}  // namespace

DiningOrderForm::DiningOrderForm(std::shared_ptr<Api> api, Session *session, Hooks hooks, QObject *parent)
    : QObject(parent), m_api(std::move(api)), m_session(session), m_hooks(std::move(hooks)),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed, texts())), m_lines{Line{}}
{
}

void DiningOrderForm::redraw()
{
    if (m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<> DiningOrderForm::load()
{
    const RequestScope scope(m_api, m_session, this);
    try {
        Lists lists;
        QCoro::Task<Json> workspaceTask = scope.api()->get(QStringLiteral("/api/industry/workspace/"));
        lists.workspace = co_await std::move(workspaceTask);
        QCoro::Task<Json> branchesTask = scope.api()->list(QStringLiteral("/api/branches/"));
        lists.branches = co_await std::move(branchesTask);
        QCoro::Task<CompactList> productsTask = businessList(scope, QStringLiteral("products"));
        lists.products = co_await std::move(productsTask);
        QCoro::Task<CompactList> customersTask = businessList(scope, QStringLiteral("customers"));
        lists.customers = co_await std::move(customersTask);
        QCoro::Task<Json> tablesTask = scope.api()->list(QStringLiteral("/api/industry/dining/tables/"));
        lists.tables = co_await std::move(tablesTask);
        QCoro::Task<Json> groupsTask = scope.api()->list(QStringLiteral("/api/industry/dining/modifier-groups/"));
        lists.groups = co_await std::move(groupsTask);
        if (!scope.stillSame())
            co_return;
        QCoro::Task<> offering = offer(std::move(lists), [&scope] { return scope.stillSame(); });
        co_await std::move(offering);
        co_return;
    } catch (...) {
        if (!scope.stillSame())
            co_return;
        m_error = describe(std::current_exception());
    }
    m_loading = false;
    redraw();
}

QCoro::Task<> DiningOrderForm::offer(Lists lists, std::function<bool()> stillSame)
{
    QPointer<DiningOrderForm> self(this);
    // The menu items offered: the products that are not archived, sifted on a worker since a
    // catalogue may hold a hundred thousand products (the same list when none is archived).
    QFuture<CompactList> offering = QtConcurrent::run([products = std::move(lists.products)] {
        return CompactListBuilder::kept(products, [](const CompactRecord &product) { return !product.isTrue("archived"); });
    });
    CompactList offered = co_await offering;
    if (!self || (stillSame && !stillSame()))
        co_return;
    const BranchAccess access = BranchAccess::fromWorkspace(lists.workspace);
    for (const Json &branch : lists.branches) {
        if (access.allows(json::at(branch, "id"), QString::fromLatin1(dining_rules::Module)))
            m_branches.push_back(branch);
    }
    for (const Json &table : lists.tables) {
        if (json::at(table, "active") == Json(true))
            m_tables.push_back(table);
    }
    m_products = std::move(offered);
    m_customers = std::move(lists.customers);
    m_groups = std::move(lists.groups);
    m_loading = false;
    redraw();
}

QCoro::Task<> DiningOrderForm::chooseBranch(QString branch)
{
    if (locked())
        co_return;
    m_branch = branch;
    m_table.reset();
    m_waiter.reset();
    m_waiters = Json::array();
    m_waitersLoading = true;
    redraw();
    const RequestScope scope(m_api, m_session, this);
    // Only the answer for the branch still chosen counts: choosing A and then B before A's
    // waiters arrive shows B's.
    const auto current = [&] { return scope.stillSame() && m_branch == branch; };
    try {
        QCoro::Task<Json> listing =
            scope.api()->list(QStringLiteral("/api/industry/dining/waiters/?") + form_query::join({{QStringLiteral("branch"), branch}}));
        Json waiters = co_await std::move(listing);
        if (!current())
            co_return;
        m_waiters = std::move(waiters);
        if (m_waiters.size() == 1)
            m_waiter = json::textAt(m_waiters.at(0), "id");
    } catch (...) {
        if (!current())
            co_return;
        m_error = describe(std::current_exception());
    }
    m_waitersLoading = false;
    redraw();
}

void DiningOrderForm::chooseMode(const QString &mode)
{
    if (locked())
        return;
    m_mode = mode.isEmpty() ? QStringLiteral("dine_in") : mode;
    m_table.reset();
    redraw();
}

void DiningOrderForm::chooseTable(std::optional<QString> table)
{
    m_table = std::move(table);
    redraw();
}

void DiningOrderForm::chooseWaiter(std::optional<QString> waiter)
{
    m_waiter = std::move(waiter);
    redraw();
}

void DiningOrderForm::chooseCustomer(std::optional<QString> customer)
{
    // "Walk-in" is the empty value: no customer.
    m_customer = customer && !customer->isEmpty() ? customer : std::nullopt;
    redraw();
}

void DiningOrderForm::addLine()
{
    if (locked())
        return;
    m_lines.append(Line{});
    redraw();
}

void DiningOrderForm::removeLine(int index)
{
    if (locked() || m_lines.size() <= 1 || index < 0 || index >= m_lines.size())
        return;
    m_lines.removeAt(index);
    redraw();
}

void DiningOrderForm::chooseProduct(int index, const QString &product)
{
    if (locked())
        return;
    Line &line = m_lines[index];
    line.product = product;
    line.modifiers.clear();
    const std::optional<Json> record = this->product(product);
    line.unitPrice = record ? json::textAt(*record, "selling_price") : QString();
    redraw();
}

void DiningOrderForm::tick(int index, const QString &option, bool ticked)
{
    if (locked())
        return;
    QStringList &modifiers = m_lines[index].modifiers;
    modifiers.removeAll(option);
    if (ticked)
        modifiers.append(option);
    redraw();
}

Json DiningOrderForm::tablesOfBranch() const
{
    Json kept = Json::array();
    for (const Json &table : m_tables) {
        if (m_branch && json::textAt(table, "branch") == *m_branch)
            kept.push_back(table);
    }
    return kept;
}

std::optional<Json> DiningOrderForm::product(const QString &id) const
{
    if (const std::optional<CompactRecord> record = m_products.find(id))
        return record->json();
    return std::nullopt;
}

QList<Json> DiningOrderForm::groupsFor(const std::optional<QString> &product) const
{
    QList<Json> groups;
    for (const Json &group : m_groups) {
        if (product && json::textAt(group, "product") == *product)
            groups.append(group);
    }
    return groups;
}

QString DiningOrderForm::groupHeading(const Json &group)
{
    return json::textAt(group, "name") + QStringLiteral(" · choose ") + json::textAt(group, "minimum")
           + QStringLiteral(" to ") + json::textAt(group, "maximum");
}

QString DiningOrderForm::optionSubtitle(const Json &option) const
{
    const Json &extra = json::at(option, "extra_product");
    if (extra.is_null())
        return QStringLiteral("Preparation only");
    QString label;
    if (const std::optional<Json> record = product(json::text(extra))) {
        const QString display = json::textAt(*record, "display_name");
        label = (display.isEmpty() ? json::textAt(*record, "name") : display) + QStringLiteral(" (")
                + json::textAt(*record, "selling_price") + QStringLiteral(" each)");
    }
    return QStringLiteral("Adds ") + json::textAt(option, "quantity") + QStringLiteral(" × ") + label
           + QStringLiteral(" per portion. Tax and stock rules apply.");
}

bool DiningOrderForm::mainButtonEnabled() const
{
    return !saving() && !m_loading && !m_waitersLoading && !m_branches.empty();
}

Json DiningOrderForm::body() const
{
    if (!m_branch || !m_waiter || (m_mode == QLatin1String("dine_in") && !m_table))
        throw AppError(QStringLiteral("Choose branch, waiter and a table for dine-in."));
    Json lines = Json::array();
    for (const Line &line : m_lines) {
        if (!line.product)
            throw AppError(QStringLiteral("Choose every menu item."));
        Json modifiers = Json::array();
        for (const QString &option : line.modifiers)
            modifiers.push_back(json::toStd(option));
        Json entry = Json::object();
        entry["product"] = json::toStd(*line.product);
        entry["quantity"] = json::toStd(line.quantity);
        entry["unit_price"] = json::toStd(line.unitPrice);
        entry["instructions"] = json::toStd(line.instructions);
        entry["modifiers"] = std::move(modifiers);
        lines.push_back(std::move(entry));
    }
    Json order = Json::object();
    order["id"] = json::toStd(orderId());
    order["branch"] = json::toStd(*m_branch);
    order["table"] = m_mode == QLatin1String("dine_in") ? textOrNull(m_table) : Json();
    order["waiter"] = json::toStd(*m_waiter);
    order["customer"] = textOrNull(m_customer);
    order["mode"] = json::toStd(m_mode);
    order["notes"] = json::toStd(m_notes.trimmed());
    order["lines"] = std::move(lines);
    return order;
}

QCoro::Task<bool> DiningOrderForm::save()
{
    if (saving() || m_loading || m_waitersLoading)
        co_return false;
    QPointer<DiningOrderForm> self(this);
    m_error.clear();
    QCoro::Task<bool> submitting =
        m_write->submit([this] { return body(); }, confirmedSender(m_api, "POST", OrdersPath));
    redraw();
    const bool created = co_await std::move(submitting);
    if (self)
        redraw();
    co_return created;
}
