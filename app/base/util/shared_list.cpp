#include "base/util/shared_list.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <utility>

namespace {

// Lists up to this size are freed where they are let go of: it takes well under a millisecond.
constexpr std::size_t FreeAtOnce = 1000;

struct Release {
    void operator()(Json *list) const
    {
        shared_list::release(std::move(*list));
        delete list;
    }
};

}  // namespace

namespace shared_list {

SharedList make(Json list)
{
    return SharedList(new Json(std::move(list)), Release());
}

SharedList empty()
{
    return make(Json::array());
}

void release(Json list)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!list.is_array() || list.size() <= FreeAtOnce || !application
        || QThread::currentThread() != application->thread())
        return;
    // The records were parsed on workers, so their memory belongs to the workers' allocator
    // arenas. Freed from this thread, every free() waits for the arena's lock while a worker
    // parses the next list in it: 100,000 records stalled the UI for tens of milliseconds even
    // a thousand at a time. A worker frees them without holding anyone up.
    QThreadPool::globalInstance()->start([held = std::make_shared<Json>(std::move(list))]() mutable {
        held.reset();
    });
}

}  // namespace shared_list
