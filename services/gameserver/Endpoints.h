#pragma once
// The API's endpoint table: for each file name, the fields a request carries before "rand" (in
// signing order) and the handler. A handler sees the values already checked against "ck" and
// either answers at once or hands back a write for the group writer and what to do after its
// commit.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/gameserver/EntryWriter.h"
#include "services/gameserver/PlausibleScores.h"

namespace gameserver {

class GameServer;

struct Outcome {
    int err = 0;
    EntryWriter::Write write;                        // set: run in the writer's group
    std::function<void(nlohmann::json&)> committed;  // after the write committed with errcd 0
    std::optional<WinRise> rise;                     // set: a win count that must keep the pace
};

class Endpoints {
  public:
    using Values = std::vector<std::string>;
    using Handler = Outcome (*)(GameServer&, const Values&, nlohmann::json&);
    struct Endpoint {
        std::vector<const char*> fields;  // before "rand"
        Handler handler;
    };

    static const Endpoint* Find(std::string_view name);
    static bool IsNewUser(std::string_view name) { return name == "newuid.php"; }

  private:
    struct Handlers;
};

}  // namespace gameserver
