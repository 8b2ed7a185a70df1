#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/compact_list.h"

// A value made from one big list (the till's search lines of 100,000 products, the stock of one
// branch) that is made again only when the list is replaced (compared by identity) or its key
// changes. A big list is read on a worker thread so the user-interface thread never waits for
// it: meanwhile value() answers nothing, last() keeps the value of the list before, and once the
// new value is in, onReady is called on the user-interface thread. A small list is read at once.
// make must be safe to run on any thread; a value it cannot make comes out empty.
template <typename Value>
class WorkerBuilt {
public:
    using Make = std::function<Value(const CompactList &list, const QString &key)>;
    // Lists below this size are read where they are asked for.
    static constexpr std::size_t AtOnce = 2000;

    explicit WorkerBuilt(Make make) : m_state(std::make_shared<State>()) { m_state->make = std::move(make); }

    void setOnReady(std::function<void()> ready) { m_state->ready = std::move(ready); }

    // The value of list and key; nothing while a worker makes it.
    const Value *value(const CompactList &list, const QString &key)
    {
        State &state = *m_state;
        if (state.made && state.madeFrom.isSameAs(list) && state.madeKey == key)
            return &*state.made;
        if (list.size() < AtOnce) {
            state.building.reset();
            ++state.builds;
            state.made = state.make(list, key);
            state.madeFrom = list;
            state.madeKey = key;
            ++state.serial;
            return &*state.made;
        }
        if (!state.building || !state.building->list.isSameAs(list) || state.building->key != key)
            start(list, key);
        return nullptr;
    }

    // The value made last, of whatever list; nothing before the first.
    const Value *last() const { return m_state->made ? &*m_state->made : nullptr; }
    bool busy() const { return m_state->building.has_value(); }
    // How many times a value was made (for tests of the caching).
    int builds() const { return m_state->builds; }
    // Changes whenever another value is taken in.
    int serial() const { return m_state->serial; }

private:
    struct Job {
        CompactList list;
        QString key;
        int number = 0;
    };
    struct State {
        Make make;
        std::function<void()> ready;
        std::optional<Value> made;
        CompactList madeFrom;
        QString madeKey;
        std::optional<Job> building;
        int builds = 0;
        int jobs = 0;
        int serial = 0;
    };

    void start(const CompactList &list, const QString &key)
    {
        const int number = ++m_state->jobs;
        m_state->building = Job{list, key, number};
        ++m_state->builds;
        const std::weak_ptr<State> weak = m_state;
        QThreadPool::globalInstance()->start([weak, make = m_state->make, list, key, number] {
            auto value = std::make_shared<Value>();
            try {
                *value = make(list, key);
            } catch (...) {
                // A value that cannot be made is an empty one, as a small list's would be.
            }
            // Handed to the user-interface thread, where only the job still wanted is taken.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak, value, list, key, number] {
                    const std::shared_ptr<State> state = weak.lock();
                    if (!state || !state->building || state->building->number != number)
                        return;
                    state->made = std::move(*value);
                    state->madeFrom = list;
                    state->madeKey = key;
                    ++state->serial;
                    state->building.reset();
                    if (state->ready)
                        state->ready();
                },
                Qt::QueuedConnection);
        });
    }

    std::shared_ptr<State> m_state;
};
