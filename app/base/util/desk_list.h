#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/branch_access.h"
#include "core/json.h"

class Api;

// The list state every industry desk keeps: a busy flag, the error line, the records in the
// order received, the next page's address and the branches' modules read with every load.
//
// A load asked for while one runs is ignored. The error line stays until a load succeeds. A
// "Load more" address that names a scheme (or "//host") is followed only when it has the
// server's origin, so the sign-in never follows a link to another server; otherwise the load
// fails with the desk's own pagination message. A page must be the object form of a list page.
// After the page come the desk's companion reads (loyalty's programme), then the workspace map;
// all are applied together, or, on any failure, none.
class DeskList {
public:
    DeskList() = default;
    ~DeskList() { *m_alive = false; }
    DeskList(const DeskList &) = delete;
    DeskList &operator=(const DeskList &) = delete;

    // Whether the page, sign-in and business the load started for are still the same; results
    // and failures of a load that ends otherwise are dropped.
    using StillSame = std::function<bool()>;

    struct Load {
        QString firstAddress;                  // the view's first page
        bool more = false;                     // follow the held next address instead
        QString paginationRefusal;             // "Invalid pagination address" (with or without ".")
        QStringList companions;                // further GETs after the page, each an object
        std::function<void(std::vector<Json>)> takeCompanions;  // applied with the page
    };

    bool busy() const { return m_busy; }
    const std::optional<QString> &errorText() const { return m_error; }
    const Json &records() const { return m_records; }
    const std::optional<QString> &nextPage() const { return m_next; }
    const BranchAccess &access() const { return m_access; }

    // Switching views: the records and next address go at once, before the new view loads.
    void clear();
    // A failure of an action outside a load (preparing a dialog, a document download).
    void setError(QString text);
    // Called after every change of the state above.
    void setChanged(std::function<void()> changed) { m_changed = std::move(changed); }

    QCoro::Task<> load(std::shared_ptr<Api> api, StillSame stillSame, Load request,
                       std::function<QString(const std::exception_ptr &)> describe);

    static constexpr const char *WorkspacePath = "/api/industry/workspace/";

private:
    void notify();

    bool m_busy = false;
    std::optional<QString> m_error;
    Json m_records = Json::array();
    std::optional<QString> m_next;
    BranchAccess m_access;
    std::function<void()> m_changed;
    // Cleared when the list goes, so a load ending afterwards touches nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
