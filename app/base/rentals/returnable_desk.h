#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/rentals/returnable_actions.h"
#include "base/rentals/branch_desk_list.h"
#include "base/rentals/returnable_desk_rules.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// "Returnable containers" without its widgets: customers' custody loans (searched) or the
// container pools, page by page, and the action forms behind the card buttons. A form that
// succeeded reloads the first page of the current view; one closed without success changes
// nothing.
class ReturnableDesk : public QObject {
    Q_OBJECT
public:
    enum class View { Custody, Pools };

    struct Inputs {
        Session *session = nullptr;
        std::shared_ptr<Api> api;
        QString role;
        std::optional<QString> shift;
        DescribeFunction describe = describeFunction();
    };
    struct Hooks {
        // Shows the business action form; answers whether its request succeeded.
        std::function<QCoro::Task<bool>(returnable_actions::ActionForm form)> form;
        std::function<QCoro::Task<>(QByteArray pdf, QString name)> print;
    };

    ReturnableDesk(Inputs inputs, Hooks hooks, QObject *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }
    View view() const { return m_view; }
    const QString &search() const { return m_search; }
    bool busy() const { return m_list.busy(); }
    const BranchDeskList &list() const { return m_list; }

    QCoro::Task<> load(bool more = false);
    // The view switch empties the list before loading.
    QCoro::Task<> showView(View view);
    void setSearch(const QString &search) { m_search = search; }

    QCoro::Task<> statement(Json loan);
    QCoro::Task<> reserve();
    QCoro::Task<> createPool();
    QCoro::Task<> poolAction(Json pool);
    QCoro::Task<> custody(Json loan, QString action);
    QCoro::Task<> deposit(Json loan, bool refund);

Q_SIGNALS:
    void changed();

private:
    void fail(const std::exception_ptr &error);
    QCoro::Task<> run(returnable_actions::ActionForm form);

    Inputs m_inputs;
    Hooks m_hooks;
    BranchDeskList m_list{returnable_desk::InvalidPage};
    View m_view = View::Custody;
    QString m_search;
};
