#pragma once
// ENet start-up and address parsing shared by the room client and the room server.
#include <string>

namespace engine {

// Initialises ENet once per process.
void EnsureEnet();
// "HOST:PORT" → parts; false when malformed.
bool ParseHostPort(const std::string& text, std::string* host, int* port);

}  // namespace engine
