#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_list.h"
#include "base/util/json.h"

class Api;
class Session;

// The "Production" page without its widgets: every recipe, the completed runs newest first one
// page at a time, and what follows a recorded run (the Session's stock is reloaded, so the till
// sells what was made).
class ProductionDesk : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> changed;
        std::function<QCoro::Task<>(QByteArray pdf, QString fileName)> share;
    };
    using Refresh = std::function<QCoro::Task<>()>;

    ProductionDesk(std::shared_ptr<Api> api, Session *session, QString role, Refresh refreshSession, Hooks hooks,
                   QObject *parent = nullptr);

    const std::shared_ptr<Api> &api() const { return m_api; }
    // Moves on whenever the records on show change (a load, a tab switch).
    int generation() const { return m_generation; }
    const QString &role() const { return m_role; }
    bool batchesTab() const { return m_batchesTab; }
    void showBatches(bool batches);
    bool busy() const { return m_runs.busy(); }
    QString error() const { return m_runs.error().value_or(QString()); }
    const Json &recipes() const { return m_recipes; }
    const Json &runs() const { return m_runs.records(); }
    bool hasOlder() const { return m_runs.next().has_value(); }

    QCoro::Task<> load();
    QCoro::Task<> olderBatches();
    QCoro::Task<> document(Json run);
    // After the run dialog recorded a run: the Session's lists, then the desk, are reloaded.
    QCoro::Task<> recorded();

private:
    // Ends a load of the runs, and loads again when a refresh was asked for meanwhile.
    QCoro::Task<> settle();
    void redraw();
    void listsChanged();

    std::shared_ptr<Api> m_api;
    Session *m_session;
    QString m_role;
    Refresh m_refreshSession;
    Hooks m_hooks;
    int m_generation = 0;
    bool m_batchesTab = false;
    Json m_recipes = Json::array();
    DeskList m_runs;
};
