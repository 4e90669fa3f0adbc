/*
 * Finds a settings file near the executable, parses it and reads HOST:PORT values from it.
 * Problems with the content are reported as a short reason in *why, to which the caller adds the
 * file name.
 */
#include "services/common/SettingsFile.h"

#include <fstream>

#include "engine/net/Address.h"

namespace services {

std::filesystem::path FindSettingsFile(const char* argv0, const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
    // For /repo/build/bin/server this tries config in /repo/build/bin, /repo/build and then /repo;
    // the root folder itself is not tried.
    for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
         dir = dir.parent_path()) {
        if (fs::exists(dir / "config" / name, ec)) return dir / "config" / name;
    }
    return fs::path("config") / name;
}

std::optional<nlohmann::json> ReadSettingsObject(const std::filesystem::path& file,
                                                 std::string* why) {
    std::ifstream in(file);
    if (!in) {
        *why = "cannot read";
        return std::nullopt;
    }
    // With exceptions off, bad syntax gives a discarded value, which is_object() rejects like any
    // other non-object.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        *why = "not a JSON object";
        return std::nullopt;
    }
    return j;
}

bool ReadHostPort(const nlohmann::json& j, const char* key, std::string* host, int* port,
                  std::string* why) {
    // An absent key is success and leaves *host and *port untouched, so defaults set beforehand
    // survive.
    if (!j.contains(key)) return true;
    if (engine::ParseHostPort(j[key].get<std::string>(), host, port)) return true;
    *why = std::string("\"") + key + "\" must be HOST:PORT";
    return false;
}

}  // namespace services
