#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/session/branch_access.h"
#include "base/util/json.h"

class Api;
class Session;

// The "Tables & kitchen" page without its widgets: the orders of the chosen status, the tables,
// where the dining module is on, and every request the page and its one-step actions make. The
// page shows it and forwards the user's actions; it redraws on hooks.changed.
//
// Every operation checks after each wait that the desk is still there for the same sign-in and
// business, and drops its result otherwise. A load overlapping an action's own reload is
// allowed: whichever finishes last sets the lists.
class DiningDesk : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> changed;
        // Hands a PDF to the share operation under the file name.
        std::function<QCoro::Task<>(QByteArray pdf, QString fileName)> share;
    };

    DiningDesk(std::shared_ptr<Api> api, Session *session, QString role, Hooks hooks, QObject *parent = nullptr);

    const std::shared_ptr<Api> &api() const { return m_api; }
    Session *session() const { return m_session; }
    const QString &role() const { return m_role; }
    const Json &orders() const { return m_orders; }
    const Json &tables() const { return m_tables; }
    const BranchAccess &access() const { return m_access; }
    const QString &statusFilter() const { return m_statusFilter; }
    bool tablesView() const { return m_tablesView; }
    bool loading() const { return m_loading; }
    // Moves on whenever a load replaces the orders and tables.
    int generation() const { return m_generation; }
    const QString &error() const { return m_error; }
    // A failure met outside the desk's own requests (a dialog's list) goes to the error line.
    void showFailure(const std::exception_ptr &failure);

    QCoro::Task<> load();
    QCoro::Task<> chooseStatus(QString status);
    void toggleTablesView();
    QCoro::Task<> changeStatus(Json order, QString status, QString reason);
    QCoro::Task<> report();
    QCoro::Task<> ticket(Json order);

    // What the move, reassign and new-table dialogs offer; none when the list failed (the error
    // line then says why) or the desk has gone.
    QCoro::Task<std::optional<Json>> destinationTables(Json order);
    QCoro::Task<std::optional<Json>> otherWaiters(Json order);
    QCoro::Task<std::optional<Json>> allBranches();
    // Posted after their dialog has closed, then reloaded.
    QCoro::Task<> moveTable(Json order, QString table, QString reason);
    QCoro::Task<> reassign(Json order, QString waiter, QString reason);
    QCoro::Task<> flipTable(Json table);

private:
    // Posts (or puts) a change and reloads; a failure goes to the error line.
    QCoro::Task<> change(QByteArray method, QString path, Json body);
    QCoro::Task<> download(QString path, QString fileName);
    QCoro::Task<std::optional<Json>> listFor(QString path);
    void setLoading(bool loading);
    void redraw();

    std::shared_ptr<Api> m_api;
    Session *m_session;
    QString m_role;
    Hooks m_hooks;
    Json m_orders = Json::array();
    Json m_tables = Json::array();
    BranchAccess m_access;
    QString m_statusFilter;
    bool m_tablesView = false;
    int m_loads = 0;
    bool m_loading = false;
    int m_generation = 0;
    QString m_error;
};
