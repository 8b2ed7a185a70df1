/*
 * Answers with the manifest's workspace object unchanged, or with 404 when it is missing or not an
 * object.
 */
#include "engine_workspace_map.h"

#include "common/http_error.h"

namespace engine_workspace_map {

HttpReply reply(const Json &manifest)
{
    const auto workspace = manifest.find("workspace");
    if (workspace == manifest.end() || !workspace->is_object())
        throw HttpError::notFound();
    return HttpReply::json(200, *workspace);
}

}  // namespace engine_workspace_map
