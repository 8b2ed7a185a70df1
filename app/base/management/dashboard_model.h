#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// The business dashboard without its widgets: the period (a preset or a chosen range) and the
// branch, the last reply that applied, the branch list, the error line and the loading flag.
// Loads may overlap (a filter changed while one runs); only the latest one started may change
// anything, its failure included. After each load the pictures of the first low-stock products
// are fetched and added to the reply while it is still the one shown.
class DashboardModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<Api> api;
        Session *session = nullptr;
        qint64 refreshCount = 0;
        DescribeFunction describe;
    };

    static constexpr int MostPhotos = 6;

    explicit DashboardModel(Inputs inputs, QObject *parent = nullptr);

    const std::optional<Json> &shown() const { return m_shown; }
    // Moves on whenever the shown reply is replaced, dropped or given its pictures.
    int shownGeneration() const { return m_shownGeneration; }
    const Json &branches() const { return m_branches; }
    QDate start() const { return m_start; }
    QDate end() const { return m_end; }
    const QString &branch() const { return m_branch; }
    const QString &errorText() const { return m_errorText; }
    bool loading() const { return m_loading; }
    bool sendDates() const { return m_sendDates; }
    int loadCount() const { return m_loadCount; }
    const QString &period() const { return m_period; }
    const std::shared_ptr<Api> &api() const { return m_inputs.api; }
    // The business whose figures the page holds.
    const std::optional<QString> &shownBusiness() const { return m_shownBusiness; }
    // The source line: the cloud, or the device's saved workspace while the engine answers.
    QString sourceLine() const;
    // "start to end · branch" of the reply, as received.
    QString periodLine() const;
    QString businessName() const;
    QString industryName() const;
    QString workspaceBranchName() const;

    // The request of a load: "/api/dashboard/?" and the query (dates only when sent).
    static QString requestPath(bool sendDates, const QDate &start, const QDate &end, const QString &branch);
    // The dates of a preset ("today", "week", "month") counted from a day: {start, end}.
    static std::pair<QDate, QDate> presetRange(const QString &key, const QDate &base);

    // Starts a load; completes when it has ended (or was superseded).
    QCoro::Task<> load();
    QCoro::Task<> preset(QString key);
    QCoro::Task<> chooseRange(QDate start, QDate end);
    QCoro::Task<> chooseBranch(QString branch);
    // A redraw of the shell: another business resets the page and loads; another Api or refresh
    // count loads; otherwise nothing happens.
    QCoro::Task<> contextChanged(std::shared_ptr<Api> api, Session *session, qint64 refreshCount);

Q_SIGNALS:
    void changed();

private:
    QDate today() const;
    QCoro::Task<> loadPhotos(Json reply, int count);

    Inputs m_inputs;
    std::optional<Json> m_shown;
    Json m_branches = Json::array();
    QDate m_start;
    QDate m_end;
    QString m_branch;
    QString m_errorText;
    bool m_loading = false;
    bool m_sendDates = false;
    int m_loadCount = 0;
    int m_shownGeneration = 0;
    QString m_period = QStringLiteral("today");
    std::optional<QString> m_shownBusiness;
};
