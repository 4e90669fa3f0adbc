#pragma once
// Where the preference stores report trouble (damaged files moved aside, failed saves, values that
// no longer open). An empty sink keeps them silent. Called on the thread that uses the store.
#include <functional>
#include <string>

namespace engine {

using PrefsLogSink = std::function<void(const std::string&)>;

}  // namespace engine
