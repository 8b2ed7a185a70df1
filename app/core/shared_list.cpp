#include "core/shared_list.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr std::size_t Slice = 1000;

// All at once, 100,000 records stall the user-interface thread about as long as building them.
// Another thread is no way out either: the allocator keeps small freed blocks aside and sorts
// them on the next larger allocation of the arena, all in one go, and that arena is the
// user-interface thread's as often as not. Moving each slice into a block of its own is such an
// allocation, so every slice sorts only what the one before it freed.
void releaseSlices(std::shared_ptr<Json> list)
{
    Json::array_t &rows = list->get_ref<Json::array_t &>();
    const std::size_t keep = rows.size() - std::min(rows.size(), Slice);
    {
        Json::array_t slice;
        slice.reserve(rows.size() - keep);
        std::move(rows.begin() + std::ptrdiff_t(keep), rows.end(), std::back_inserter(slice));
        rows.resize(keep);
    }
    if (!rows.empty())
        QTimer::singleShot(0, [list = std::move(list)]() mutable { releaseSlices(std::move(list)); });
}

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
    if (!list.is_array() || list.size() <= Slice || !application)
        return;
    auto held = std::make_shared<Json>(std::move(list));
    if (QThread::currentThread() == application->thread()) {
        releaseSlices(std::move(held));
        return;
    }
    // A worker let go of the last holder: the slices are freed on the user-interface thread,
    // where the allocator sorts them a slice at a time.
    QMetaObject::invokeMethod(
        application, [held = std::move(held)]() mutable { releaseSlices(std::move(held)); },
        Qt::QueuedConnection);
}

}  // namespace shared_list
