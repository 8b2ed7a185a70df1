#pragma once

#include <QDate>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/desk_kit/desk_write.h"
#include "base/util/json.h"

class Api;

// A completed production run of one recipe without its widgets: where it was made, the batch
// multiplier and the finished quantity measured, additional direct costs, notes and, for a
// batch-tracked product, the batch number and an optional expiry.
class RunForm : public QObject {
    Q_OBJECT
public:
    RunForm(std::shared_ptr<Api> api, Json recipe, QObject *parent = nullptr);

    QCoro::Task<> load();

    const Json &recipe() const { return m_recipe; }
    QString title() const;
    QString recipeLine() const;
    bool batchTracked() const;

    // Typing a multiplier sets the actual quantity to yield x multiplier while both are numbers.
    void setMultiplier(const QString &text);
    const QString &multiplier() const { return m_multiplier; }
    QString actual;
    QString additional = QStringLiteral("0");
    QString notes;
    QString batch;
    std::optional<QDate> expiry;
    QString expiryLabel() const;
    // The days the expiry picker offers: from the day before today to today + 3650 days.
    static QDate earliestExpiry(const QDate &today);
    static QDate latestExpiry(const QDate &today);

    const Json &branches() const { return m_branches; }
    const std::optional<QString> &branch() const { return m_branch; }
    void chooseBranch(std::optional<QString> branch) { m_branch = std::move(branch); }

    bool loading() const { return m_loading; }
    const std::shared_ptr<DeskWrite> &write() const { return m_write; }
    bool saving() const { return m_write->saving(); }
    bool locked() const { return m_write->locked(); }
    QString saveText() const { return m_write->buttonText(); }
    QString error() const { return m_write->error().value_or(m_loadError); }
    const QString &runId() const { return m_write->clientId(); }

    QCoro::Task<bool> save();

    static constexpr const char *NoBranch = "Production is unavailable at your assigned branches. Contact the owner.";

private:
    std::shared_ptr<Api> m_api;
    Json m_recipe;
    QString m_multiplier = QStringLiteral("1");
    Json m_branches = Json::array();
    std::optional<QString> m_branch;
    bool m_loading = true;
    QString m_loadError;
    std::shared_ptr<DeskWrite> m_write;
};
