#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/records/business_action.h"
#include "base/util/compact_list.h"
#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The wines and spirits desk without its widgets: what one open page loaded for its selected
// branch (branches, the products it offers, packs, drinks, counts, batches and, for an
// administrator, the branch's summary and alcohol policy), the chosen tab, the error line and
// the actions, each one business action form handed to the page through the hooks.
//
// A load sends its requests one after the other and applies them all at once; a failure
// anywhere applies nothing and shows describe(failure). Starting a load while one runs, and
// changing the branch or tab meanwhile, does nothing.
class LiquorDesk : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;  // for the sign-in check and the products list; none in some tests
        QString role;
        DescribeFunction describe;
    };
    struct Hooks {
        // Shows the form and answers true once the platform accepted it.
        std::function<QCoro::Task<bool>(BusinessAction)> form;
    };

    static constexpr const char *SummaryRefusal = "The server sent an unreadable wines and spirits summary.";
    static constexpr const char *PolicyRefusal = "The server sent an unreadable branch alcohol policy.";

    LiquorDesk(Inputs inputs, Hooks hooks, QObject *parent = nullptr);

    bool administrator() const { return m_inputs.role == QLatin1String("administrator"); }
    bool loading() const { return m_loading; }
    const QString &errorText() const { return m_error; }
    const QString &branch() const { return m_branch; }
    const QString &tab() const { return m_tab; }
    QStringList tabs() const;

    const Json &branches() const { return m_branches; }
    const CompactList &products() const { return m_products; }
    const Json &packs() const { return m_packs; }
    const Json &drinks() const { return m_drinks; }
    const Json &counts() const { return m_counts; }
    const Json &lots() const { return m_lots; }
    const Json &summary() const { return m_summary; }
    const Json &policy() const { return m_policy; }
    // The picture record of a top product: the desk's product of that id, else only its name.
    Json pictureRecord(const Json &topProduct) const;

    QCoro::Task<> load();
    // Sets the branch at once and reloads; ignored while loading.
    QCoro::Task<> chooseBranch(QString branch);
    void chooseTab(const QString &tab);

    // "item", "pack", "receive", "loss", "policy", "start"; "approve" and "cancel" with a count.
    // Nothing without a selected branch.
    QCoro::Task<> action(QString kind, Json count = Json());
    // The blind count entry: needs no branch and sends none.
    QCoro::Task<> enterCount(Json count);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runForm(BusinessAction action);
    QCoro::Task<std::optional<Json>> readList(QString path);

    Inputs m_inputs;
    Hooks m_hooks;
    bool m_loading = false;
    QString m_error;
    QString m_branch;
    QString m_tab;
    Json m_branches = Json::array();
    CompactList m_products;
    Json m_packs = Json::array();
    Json m_drinks = Json::array();
    Json m_counts = Json::array();
    Json m_lots = Json::array();
    Json m_summary = Json::object();
    Json m_policy = Json::object();
};
