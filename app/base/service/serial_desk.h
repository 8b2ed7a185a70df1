#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/desk_kit/desk_list.h"
#include "base/desk_kit/desk_scope.h"
#include "base/util/json.h"

class Api;
class Session;

// The stock serials desk without its widgets: serial units page by page for a search, the
// offline-sale exceptions to resolve first, the unit actions a role may take and the bodies of
// the unit state and assignment requests.
class SerialDesk : public std::enable_shared_from_this<SerialDesk> {
public:
    struct UnitActions {
        bool history = false;
        // "quarantine" or "release"; empty when the unit takes no state action.
        QString stateAction;
        bool writeOff = false;
    };

    static constexpr const char *EmptyText =
        "No serials found. Initialize existing stock or receive tracked purchases.";
    static constexpr const char *FractionalText =
        "This legacy sale needs manual review because it contains a fractional serial unit.";
    static constexpr const char *EmptyReasonText = "Enter a reason.";
    static constexpr const char *WriteOffText =
        "This unit will leave physical stock and its buying cost will appear as "
        "an inventory loss. No cash expense is created.";
    static constexpr const char *InspectionText =
        "Inspection changes sellable availability. Physical quantity and buying cost remain unchanged.";
    static constexpr const char *AssignmentText =
        "Match these units to the goods actually delivered for this "
        "receipt. The sale and payment already exist; this assigns identities only.";

    static std::shared_ptr<SerialDesk> open(std::shared_ptr<Api> api, QString role,
                                            std::function<void()> changed, Session *session = nullptr);
    void close() { m_scope.close(); }
    const std::shared_ptr<Api> &api() const { return m_scope.api(); }

    bool busy() const { return m_list.busy(); }
    const Json &units() const { return m_list.records(); }
    const Json &exceptions() const { return m_exceptions; }
    const std::optional<QString> &error() const { return m_list.error(); }
    bool hasMore() const { return m_list.next().has_value(); }
    bool administrator() const { return m_role == QLatin1String("administrator"); }

    static QString firstPage(const QString &search);

    void setSearch(const QString &text) { m_search = text; }
    // The first page of units for the search (more: the next page), and every exception again.
    QCoro::Task<> load(bool more = false);
    void showError(QString error);

    UnitActions actions(const Json &unit) const;
    static QString stateTitle(const QString &action, const Json &unit);
    static Json stateBody(const QString &operationId, const Json &unit, const QString &action,
                          const QString &reason);
    static QString statePath(const Json &unit);

    // The whole quantity of an exception; throws the reading's error for text that is not a
    // number and FractionalText for a number with a fraction.
    static int wholeQuantity(const Json &exception);
    static Json assignmentBody(const QString &operationId, const QStringList &serials, const QString &reason);
    static QString assignmentPath(const Json &exception);

    QCoro::Task<std::optional<QByteArray>> history(Json unit);
    static QString historyName(const Json &unit);

private:
    SerialDesk(std::shared_ptr<Api> api, QString role, std::function<void()> changed, Session *session);
    void changed() const;

    DeskScope m_scope;
    QString m_role;
    std::function<void()> m_changed;
    DeskList m_list{QStringLiteral("Invalid pagination address.")};
    Json m_exceptions = Json::array();
    QString m_search;
};
