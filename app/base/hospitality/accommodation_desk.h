#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_list.h"
#include "base/session/branch_access.h"
#include "base/session/business_list.h"
#include "base/util/json.h"

class Api;
class Session;

// The "Rooms & accommodation" page without its widgets: the stays (tab 0, searched) or the rooms
// (tab 1), one page at a time with "Load more", where accommodation is on, and the requests
// behind the page's documents and forms. The page draws it on hooks.changed.
class AccommodationDesk : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> changed;
        // The print dialog for a server-made PDF, at the document's own page size.
        std::function<QCoro::Task<>(QByteArray pdf, QString name)> print;
        // "Daily room schedule · choose branch": the chosen branch id, or none.
        std::function<QCoro::Task<std::optional<QString>>(Json branches)> chooseBranch;
    };

    AccommodationDesk(std::shared_ptr<Api> api, Session *session, QString role, Hooks hooks, QObject *parent = nullptr);

    const std::shared_ptr<Api> &api() const { return m_api; }
    // Moves on whenever the records on show change (a load, a tab switch).
    int generation() const { return m_generation; }
    Session *session() const { return m_session; }
    const QString &role() const { return m_role; }
    int tab() const { return m_tab; }
    bool busy() const { return m_list.busy(); }
    QString error() const { return m_list.error().value_or(QString()); }
    const Json &records() const { return m_list.records(); }
    bool hasMore() const { return m_list.next().has_value(); }
    const BranchAccess &access() const { return m_access; }
    const QString &search() const { return m_search; }
    void setSearch(const QString &text) { m_search = text; }
    void showFailure(const std::exception_ptr &failure);

    // The first page of the current tab, or with more the next one. Does nothing while a load runs.
    QCoro::Task<> load(bool more = false);
    QCoro::Task<> chooseTab(int tab);
    QCoro::Task<> statement(Json stay);
    QCoro::Task<> schedule();

    // What the forms offer: the branches where accommodation is on, the fee services, the guests.
    // None when the list failed (the error line says why) or the desk has gone.
    QCoro::Task<std::optional<Json>> accommodationBranches();
    QCoro::Task<std::optional<Json>> feeServices();
    // The guests are the business's customers, for the searchable guest field.
    QCoro::Task<std::optional<CompactList>> guests();

private:
    QCoro::Task<> pdf(QString path, QString name);
    QCoro::Task<std::optional<Json>> listOr(QString path);
    // Shows a read's failure on the desk's error line (see withinScope).
    std::function<void(std::exception_ptr)> failureShown();
    // The choices of one of the business's big lists, made on a worker; nothing, with the
    // failure shown, when it cannot be read, and nothing for a desk no longer current.
    QCoro::Task<std::optional<Json>> choicesOr(QString kind, RecordChoice choice);
    void redraw();
    void listsChanged();

    std::shared_ptr<Api> m_api;
    Session *m_session;
    QString m_role;
    Hooks m_hooks;
    int m_generation = 0;
    int m_tab = 0;
    DeskList m_list;
    BranchAccess m_access;
    QString m_search;
};
