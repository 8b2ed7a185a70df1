#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_list.h"
#include "base/desk_kit/desk_scope.h"
#include "base/session/branch_access.h"
#include "base/util/json.h"

class Api;
class Session;

// The service desk without its widgets: the two views (bookings and job cards), each read whole
// with the workspace's modules and branch rules, the state changes the platform allows, and
// the rules that decide which card actions a user sees. The page draws it.
class ServiceDesk : public std::enable_shared_from_this<ServiceDesk> {
public:
    enum class View { Bookings, JobCards };

    // What a card of a record offers, in the order the card shows them.
    struct CardActions {
        bool reschedule = false;
        QStringList states;  // one text button per state
        bool createJobCard = false;
        bool jobCardPdf = false;
        bool openCheckout = false;
        bool viewReceipt = false;
    };

    static constexpr const char *EmptyText =
        "No records in this view. Bookings show yesterday through the next 30 days.";
    static constexpr const char *ModuleOffText =
        "This module is not enabled for your business. Contact your TAVOLY owner.";
    static constexpr const char *BranchesOffText = "This workflow is unavailable at your assigned "
                                                   "branches. Historical records remain available.";

    static std::shared_ptr<ServiceDesk> open(std::shared_ptr<Api> api, QString role, std::function<void()> changed,
                                             Session *session = nullptr);
    // The page went away: results still on their way are dropped.
    void close() { m_scope.close(); }
    const std::shared_ptr<Api> &api() const { return m_scope.api(); }

    View view() const { return m_view; }
    bool busy() const { return m_list.busy(); }
    const Json &records() const { return m_list.records(); }
    const std::optional<QString> &error() const { return m_list.error(); }
    const QSet<QString> &modules() const { return m_modules; }
    const BranchAccess &access() const { return m_access; }

    static QString moduleKey(View view);
    static QString listPath(View view);

    // Reads the workspace and, when the module is on, the whole list of the view. A load while
    // one runs, or after the page went away, does nothing.
    QCoro::Task<> load();
    // Only while not busy: the records of the other view go at once, then the view loads.
    QCoro::Task<> switchView(View view);
    // Posts the state change without a client identifier, then reloads; a failure of either
    // goes to the error line.
    QCoro::Task<> changeState(Json record, QString status, QString reason);
    // The job card's PDF; nothing (and the error line set) when it cannot be fetched.
    QCoro::Task<std::optional<QByteArray>> jobCardDocument(Json record);
    // Shows a failure of the page's own work on the error line.
    void showError(QString error);

    // Header rules: the create button's text (none: no button) and whether it may be pressed.
    std::optional<QString> createLabel() const;
    bool createEnabled() const;
    // The lines between the error and the list.
    QStringList notices() const;
    CardActions actions(const Json &record) const;
    // The card's title and lines, as the platform sent the values.
    QString cardTitle(const Json &record) const;
    QStringList cardLines(const Json &record) const;

    // "Mark as <status>?" and its input's label.
    static QString stateQuestion(const QString &status);
    static QString reasonLabel(const QString &status);
    // "no_show" -> "no show".
    static QString words(const QString &key);

private:
    ServiceDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed, Session *session);
    bool employee() const;
    void changed() const;

    DeskScope m_scope;
    QString m_role;
    std::function<void()> m_changed;
    View m_view = View::Bookings;
    DeskList m_list{QString()};
    QSet<QString> m_modules;
    BranchAccess m_access;
};
