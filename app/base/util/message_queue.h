#pragma once

#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

#include "base/util/clock.h"

// The transient messages of one window: one shows at a time for four seconds on the
// application's clock; texts posted meanwhile wait their turn in order.
class MessageQueue : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds ShowFor{4000};

    explicit MessageQueue(QObject *parent = nullptr);
    ~MessageQueue() override;

    void post(const QString &text);
    std::optional<QString> current() const { return m_current; }
    const QStringList &waiting() const { return m_waiting; }

Q_SIGNALS:
    void shown(const QString &text);
    void hidden();

private:
    void showNext();
    void expire();

    std::optional<QString> m_current;
    QStringList m_waiting;
    std::unique_ptr<ClockTimer> m_timer;
};
