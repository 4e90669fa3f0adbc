#pragma once
// Computer runners for a player left waiting alone in a room. The room server seats them as
// players marked as bots, each with one runner; this class then plays those runners as an owner's
// game would: it answers the requests every copy of a runner sends its owner, and from the start
// it runs the single-player computer opponents' rules (statistics drawn from a level's band, the
// fixed-rhythm tapper, the runner model) one fixed step at a time, streaming the frame table at
// the games' serialisation rate.
//
// Movement is all a bot decides. Every game moves a bot's runner by its recorded frames in the
// same lock-step as any other runner, so the race stays one race on every game. Whether and when
// a bot crossed the line is seen in that replay, and the room's master (the waiting player's
// game) announces a bot's finish, time and place as an owner does for its own runner.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/net/RoomProtocol.h"
#include "game/race/EnemyRules.h"
#include "game/race/RunnerModel.h"

namespace roomserver {

class RoomBots {
  public:
    // How the bots speak into their room: a call or a stream value from the bot, for every
    // player in the room.
    class Out {
      public:
        virtual ~Out() = default;
        virtual void BotCall(std::uint32_t room, const engine::roomproto::CallMsg& m) = 0;
        virtual void BotStream(std::uint32_t room, const engine::roomproto::StreamMsg& m) = 0;
    };

    RoomBots(Out& out, std::uint64_t seed);

    // The runner object a bot seated as `actor` brings into the room.
    engine::roomproto::ObjectInfo RunnerFor(std::int32_t actor);
    // A bot was seated in `room`; `playerViews` are the players' runners, asked for their
    // statistics so that the bots run at a level near theirs.
    void Seat(std::uint32_t room, std::int32_t actor, std::int32_t view,
              const std::vector<std::int32_t>& playerViews);
    // The room is gone.
    void Close(std::uint32_t room);
    // Every call and stream relayed in a room with bots.
    void OnCall(std::uint32_t room, const engine::roomproto::CallMsg& m);
    void OnStream(std::uint32_t room, const engine::roomproto::StreamMsg& m);
    // Runs the bots' fixed steps up to `now` and streams their tables when due.
    void Tick(double now);

    // The race level whose computer opponents are closest to a runner with these statistics
    // (profile values 20 to 100, MaxSpeed, Accele, Brake, HP).
    static int LevelNear(const int (&statistics)[4]);
    static constexpr int kDefaultLevel = 2;  // when the player never says

    struct BotView {
        std::int32_t view = 0;
        int level = 0;
        bool running = false;
        int frames = 0;
        const RunnerModel* model = nullptr;
    };
    // What the bots of a room are doing, for tests.
    std::vector<BotView> Inspect(std::uint32_t room) const;

  private:
    // A computer runner: its taps come from its tapper, one step at a time.
    struct Runner final : RunnerModel {
        void ButtonTapSuccese() override { TapSuccess(engine::Time::kFixedDeltaTime); }
        void ButtonTapMiss() override { TapMiss(engine::Time::kFixedDeltaTime); }
    };
    struct Bot {
        std::int32_t actor = 0;
        std::int32_t view = 0;
        Runner model;
        EnemyTapper tapper;
        bool drawn = false;
        double startAt = -1;  // server time of its start signal
        int nextFrame = 0;
        engine::NetFrameTable table;
    };
    struct Room {
        std::vector<Bot> bots;
        int level = -1;
        float startWait = 2;
        bool raceOver = false;  // the master announced the result
        double lastStream = 0;
        // The lowest frame each player still keeps: a player's game drops the frames 300 behind
        // its shared counter, so no game needs a bot's frames below the lowest of these.
        std::map<std::int32_t, std::int32_t> keptFrom;
    };
    void Say(std::uint32_t room, const Bot& bot, std::int32_t view, const std::string& name,
             engine::NetArgs args = {});
    void Draw(Room& r, Bot& b);
    void Step(Bot& b);

    Out& out_;
    engine::Random rnd_;
    std::map<std::uint32_t, Room> rooms_;
    double now_ = 0;
};

}  // namespace roomserver
