#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"
#include "base/util/compact_list.h"

class Api;
class Session;

// The new dine-in or takeaway order without its widgets: what it offers (branches with the
// dining module, their tables and waiters, menu items with their choice groups, customers), the
// lines as typed, and the one post of the order.
//
// The order's id is made when the form opens. The body is built and frozen at the first
// "Create order" that passes the form's checks; from then on the form is locked and every retry
// sends exactly that body with that id, until the form closes.
class DiningOrderForm : public QObject {
    Q_OBJECT
public:
    struct Line {
        std::optional<QString> product;
        QString quantity = QStringLiteral("1");
        QString unitPrice;
        QString instructions;
        QStringList modifiers;  // option ids in the order they were ticked
    };
    struct Hooks {
        std::function<void()> changed;
    };

    DiningOrderForm(std::shared_ptr<Api> api, Session *session, Hooks hooks, QObject *parent = nullptr);

    // What the form offers, as read from the platform.
    struct Lists {
        Json workspace;
        Json branches = Json::array();
        CompactList products;
        CompactList customers;
        Json tables = Json::array();
        Json groups = Json::array();
    };

    // Reads the lists, then offers them.
    QCoro::Task<> load();
    // Offers lists that have arrived: the branches with the dining module, the active tables, the
    // menu items that are not archived (sorted out on a worker) and the customers. Lists that come
    // back from the worker when stillSame says no are dropped.
    QCoro::Task<> offer(Lists lists, std::function<bool()> stillSame = {});
    QCoro::Task<> chooseBranch(QString branch);
    void chooseMode(const QString &mode);
    void chooseTable(std::optional<QString> table);
    void chooseWaiter(std::optional<QString> waiter);
    void chooseCustomer(std::optional<QString> customer);
    void setNotes(const QString &notes) { m_notes = notes; }

    void addLine();
    void removeLine(int index);
    void chooseProduct(int index, const QString &product);
    void setQuantity(int index, const QString &text) { m_lines[index].quantity = text; }
    void setUnitPrice(int index, const QString &text) { m_lines[index].unitPrice = text; }
    void setInstructions(int index, const QString &text) { m_lines[index].instructions = text; }
    void tick(int index, const QString &option, bool ticked);

    // "Create order", then "Retry same order": true once the platform has taken the order.
    QCoro::Task<bool> save();

    const QString &orderId() const { return m_write->clientId(); }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_write->saving(); }
    bool waitersLoading() const { return m_waitersLoading; }
    bool locked() const { return m_write->locked(); }
    const std::optional<Json> &frozenBody() const { return m_write->frozenBody(); }
    QString mainButtonText() const { return m_write->buttonText(); }
    bool mainButtonEnabled() const;
    // The last failure: of the order's post, else of a load.
    QString error() const { return m_write->error().value_or(m_error); }

    const Json &branches() const { return m_branches; }
    // The loaded active tables of the chosen branch.
    Json tablesOfBranch() const;
    const Json &waiters() const { return m_waiters; }
    const CompactList &products() const { return m_products; }
    const CompactList &customers() const { return m_customers; }
    const std::optional<QString> &branch() const { return m_branch; }
    const QString &mode() const { return m_mode; }
    const std::optional<QString> &table() const { return m_table; }
    const std::optional<QString> &waiter() const { return m_waiter; }
    const std::optional<QString> &customer() const { return m_customer; }
    const QString &notes() const { return m_notes; }
    const QList<Line> &lines() const { return m_lines; }

    // The groups shown on a line of this menu item, in the order listed.
    QList<Json> groupsFor(const std::optional<QString> &product) const;
    static QString groupHeading(const Json &group);
    // "Preparation only", or "Adds <quantity> × <extra> per portion. Tax and stock rules apply."
    QString optionSubtitle(const Json &option) const;
    // The loaded product with this id, when it is offered.
    std::optional<Json> product(const QString &id) const;

    static constexpr const char *Notice =
        "Sending to the kitchen reserves goods or ingredients; checkout posts payment and stock. Each choice applies "
        "to all portions on that row. Use separate orders when the same menu item needs different choices. Paid "
        "extras appear as separate bill items.";
    static constexpr const char *NoBranch = "No assigned branch currently allows dining orders.";

private:
    Json body() const;
    void redraw();

    std::shared_ptr<Api> m_api;
    Session *m_session;
    Hooks m_hooks;
    std::shared_ptr<DeskWrite> m_write;
    QString m_notes;
    Json m_branches = Json::array();
    Json m_tables = Json::array();
    CompactList m_products;
    CompactList m_customers;
    Json m_waiters = Json::array();
    Json m_groups = Json::array();
    QList<Line> m_lines;
    std::optional<QString> m_branch;
    std::optional<QString> m_table;
    std::optional<QString> m_waiter;
    std::optional<QString> m_customer;
    QString m_mode = QStringLiteral("dine_in");
    QString m_error;
    bool m_loading = true;
    bool m_waitersLoading = false;
};
