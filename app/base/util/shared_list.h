#pragma once

#include <memory>

#include "base/util/json.h"

// A list that several holders read and none changes: the Session and the Api's list cache keep
// the same 100,000 records instead of a copy each. Whoever needs other records makes a new list.
using SharedList = std::shared_ptr<const Json>;

namespace shared_list {

// The list as a shared value. When its last holder lets go, a big list is freed by release().
SharedList make(Json list);
// A new empty list.
SharedList empty();

// Frees a list without stalling the user-interface thread: a big one let go of on that thread is
// freed on a worker; a small one, or one let go of on a worker, at once.
void release(Json list);

}  // namespace shared_list
