#pragma once
// "HOST:PORT" addresses of the settings files.
#include <string>

namespace engine {

// Splits "HOST:PORT" (port 0 to 65535); false when malformed.
bool ParseHostPort(const std::string& text, std::string* host, int* port);

}  // namespace engine
