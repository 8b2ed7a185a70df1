#pragma once

#include "common/http_reply.h"
#include "common/json_value.h"

// GET /api/industry/workspace/ from the engine's copy: the workspace map the cloud put in the
// snapshot's manifest. A copy made from a snapshot without one answers 404, as a platform
// without the endpoint does, so the application runs with no modules rather than failing.
namespace engine_workspace_map {

HttpReply reply(const Json &manifest);

}  // namespace engine_workspace_map
