#pragma once
// The real HTTP client: libcurl's multi interface, advanced from Poll() once per frame, so no
// transfer ever blocks the game loop. Connections are reused between requests.
#include <memory>

#include "engine/Http.h"

namespace engine {

std::unique_ptr<HttpClient> MakeCurlHttpClient();

// Form encoding used by PostForm: key=value pairs joined by "&", both percent-encoded
// (RFC 3986 unreserved characters kept), in the given order.
std::string EncodeForm(const FormFields& fields);

}  // namespace engine
