#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/record_kinds.h"
#include "base/util/api_shared_call.h"
#include "base/records/record_search_index.h"
#include "base/records/record_selection.h"
#include "base/session/request_scope.h"
#include "base/util/describe.h"
#include "base/util/compact_list.h"

class Api;
class Session;

// The records browser of one record kind without its widgets: the records on screen, the
// search, the loading flag and the error line, and the loads, each applied only while the page
// is shown for the same sign-in (Api instance), business and kind as when it started. The page
// draws it and forwards the user's actions; it redraws on the changed hook.
class RecordsBrowser : public std::enable_shared_from_this<RecordsBrowser> {
public:
    struct Hooks {
        std::function<void()> changed;
    };

    static std::shared_ptr<RecordsBrowser> open(Session *session, QString kind, Hooks hooks,
                                                 DescribeFunction describe = describeFunction());
    RecordsBrowser(const RecordsBrowser &) = delete;
    RecordsBrowser &operator=(const RecordsBrowser &) = delete;

    // The page left the screen: running loads change nothing any more.
    void close();
    bool isShown() const;

    Session *session() const;
    const QString &kind() const { return m_kind; }
    const record_kinds::KindSpec &spec() const { return m_spec; }
    QString role() const;

    bool loading() const { return m_loading; }
    const QString &errorLine() const { return m_error; }
    // Records are on screen (possibly none); false while nothing has been shown yet.
    bool hasRecords() const { return m_records.has_value(); }
    // The records on screen (empty before the first); products are the Session's very list.
    const CompactList &records() const;

    const QString &searchText() const { return m_search; }
    void setSearchText(const QString &text);
    // The records on screen through the search; nothing before the first records.
    const RecordSelection &visibleRows();
    // What an empty list says.
    QString emptyText() const;

    // A row: the title and the line under it.
    QString rowTitle(const Json &record) const;
    QString rowSubtitle(const Json &record) const;

    // Fetches every record of the kind. Asked for while one runs, one more load follows it, so
    // a load after a save is never lost.
    QCoro::Task<> load();
    // After a form that changed stock or products: the list, then the Session's cached lists.
    // A failure of the refresh is handed to report.
    QCoro::Task<> reloadAndRefresh(std::function<void(const QString &)> report, QString failurePrefix = QString());

    // What work started now is for (the sign-in's Api and the business), to be asked after it:
    // the same-workspace test of the page (its kind never changes).
    RequestScope workspace() const;
    bool stillShownFor(const RequestScope &workspace) const;

    // "Products refresh failed (online server, HTTP 502)." for a failed products load.
    static QString productsFailureText(const std::exception_ptr &failure, const QString &serverAddress);

private:
    RecordsBrowser(Session *session, QString kind, Hooks hooks, DescribeFunction describe);
    QCoro::Task<> loadOnce();
    void showFirstPaint(const RequestScope &captured);
    void prepareSearch();
    void changed() const;

    QPointer<Session> m_session;
    QString m_kind;
    record_kinds::KindSpec m_spec;
    Hooks m_hooks;
    DescribeFunction m_describe;
    bool m_open = true;

    RecordSearchIndex m_index;
    QString m_search;
    std::optional<CompactList> m_records;  // nothing shown yet
    QString m_error;
    bool m_loading = false;
    bool m_loadAgain = false;
    std::shared_ptr<ApiSharedCall<bool>> m_loadsDone;  // while a run of loads goes on
    // The sign-in and business of the records on screen.
    std::optional<RequestScope> m_loaded;
};
