#pragma once

// The request option (HttpRequest::setOption) that sets the cap on the size of one request's
// reply, in bytes, in place of the client's (HttpClient::maxReplySize): for a reply known to be
// large, such as the business snapshot.
namespace http {
inline constexpr const char *MaxReplySizeOption = "max_reply_bytes";
}  // namespace http
