#include "services/roomserver/RoomBots.h"

#include <algorithm>
#include <cmath>

#include "engine/Network.h"
#include "engine/Time.h"

namespace roomserver {

using namespace engine::roomproto;
using engine::CallTarget;
using engine::NetArgs;

namespace {
// The games' fixed step and serialisation rate: a bot records one frame per step, as an owner's
// game does, and streams as often.
constexpr float kStep = engine::Time::kFixedDeltaTime;
constexpr double kStreamInterval = 1.0 / 20.0;
// A bot runs on, coasting past the line, until the master ends the race: every game's shared
// counter needs its frames until then, however far behind the last runner is. Never longer than
// a race can last.
constexpr int kMaxFrames = 6000;
// The table a bot streams stays well inside a stream value's bounds.
constexpr std::size_t kMaxKept = 1000;

template <class T>
const T* ArgAt(const NetArgs& args, std::size_t i) {
    return i < args.size() ? std::get_if<T>(&args[i]) : nullptr;
}
}  // namespace

RoomBots::RoomBots(Out& out, std::uint64_t seed) : out_(out), rnd_(seed) {}

ObjectInfo RoomBots::RunnerFor(std::int32_t actor) {
    ObjectInfo o;
    o.viewId = actor * engine::kViewsPerActor + 1;
    o.owner = actor;
    // Any of the eight runner models; the waiting player's game puts it at its start point.
    o.templateName = "NetCharacter/Character" + std::to_string(rnd_.Range(0, 8));
    const engine::Quat turn = engine::Quat::Euler(0, 270, 0);
    o.qx = turn.x;
    o.qy = turn.y;
    o.qz = turn.z;
    o.qw = turn.w;
    o.openCalls = {"SetPlayerColor", "SyncPlayerWinCountTrigger", "SyncPlayerInfoDataStTrigger"};
    return o;
}

void RoomBots::Seat(std::uint32_t room, std::int32_t actor, std::int32_t view,
                    const std::vector<std::int32_t>& playerViews) {
    Room& r = rooms_[room];
    Bot b;
    b.actor = actor;
    b.view = view;
    b.tapper.DrawRhythm(rnd_);
    r.bots.push_back(b);
    if (r.bots.size() == 1)
        for (std::int32_t v : playerViews)
            Say(room, r.bots.front(), v, "SyncPlayerParameterTrigger");
}

void RoomBots::Close(std::uint32_t room) {
    rooms_.erase(room);
}

void RoomBots::Say(std::uint32_t room, const Bot& bot, std::int32_t view, const std::string& name,
                   NetArgs args) {
    CallMsg m;
    m.viewId = view;
    m.sender = bot.actor;
    m.target = CallTarget::All;
    m.name = name;
    m.args = EncodeValues(args);
    out_.BotCall(room, m);
}

int RoomBots::LevelNear(const int (&statistics)[4]) {
    float mean = 0;
    for (int v : statistics) mean += static_cast<float>(std::clamp(v, 0, 100)) / 100.0f;
    mean /= 4;
    int best = 0;
    float bestGap = 1e9f;
    for (int n = 0; n <= 6; ++n) {
        // The middle of what the level's opponents draw, over the four statistics.
        const EnemyParameterBand band = EnemyParameterBand::ForLevel(n);
        const float offset = (band.offsetMin + band.offsetMax) / 2;
        const float share = ((band.speedShareMin + band.speedShareMax) / 2 +
                             3 * (band.shareMin + band.shareMax) / 2) /
                            4;
        const float gap = std::fabs(offset + share - mean);
        if (gap < bestGap) {
            bestGap = gap;
            best = n;
        }
    }
    return best;
}

void RoomBots::Draw(Room& r, Bot& b) {
    if (b.drawn) return;
    b.drawn = true;
    b.model.DrawEnemyParameter(EnemyParameterBand::ForLevel(r.level < 0 ? kDefaultLevel : r.level),
                               rnd_);
}

void RoomBots::OnCall(std::uint32_t room, const CallMsg& m) {
    auto rit = rooms_.find(room);
    if (rit == rooms_.end()) return;
    Room& r = rit->second;
    const auto args = DecodeValues(m.args);
    if (!args) return;
    if (m.viewId < engine::kViewsPerActor) {
        // The race controller's calls, spoken by the room's master.
        if (m.name == "SerRandomStartWaitTime") {
            if (const float* f = ArgAt<float>(*args, 0)) r.startWait = std::clamp(*f, 1.95f, 2.05f);
        } else if (m.name == "GameStart") {
            for (Bot& b : r.bots) {
                if (b.startAt >= 0) continue;
                Draw(r, b);
                b.startAt = now_ + r.startWait;
            }
        } else if (m.name == "SyncGameResult") {
            r.raceOver = true;
        }
        return;
    }
    auto bit = std::find_if(r.bots.begin(), r.bots.end(),
                            [&](const Bot& b) { return b.view == m.viewId; });
    if (bit == r.bots.end()) {
        // A player's runner telling its statistics.
        if (m.name != "SyncPlayerParameter" || r.level >= 0) return;
        int stats[4];
        for (std::size_t i = 0; i < 4; ++i) {
            const std::int32_t* v = ArgAt<std::int32_t>(*args, i);
            if (!v) return;
            stats[i] = *v;
        }
        r.level = LevelNear(stats);
        return;
    }
    // The requests every copy of a runner sends its owner, answered as an owner does.
    Bot& b = *bit;
    if (m.name == "SetPlayerColor") {
        Say(room, b, b.view, "SetNormalTextureMessage");
    } else if (m.name == "SyncPlayerWinCountTrigger") {
        Say(room, b, b.view, "SyncPlayerWinCount", {std::int32_t{0}});
    } else if (m.name == "SyncPlayerInfoDataStTrigger") {
        Say(room, b, b.view, "SyncPlayerInfoDataSt", {std::to_string(rnd_.Range(1000, 9999))});
    } else if (m.name == "SyncGoalflag") {
        // The master saw it cross the line: from here it coasts at its finishing speed.
        b.model.Finish(0);
    }
}

void RoomBots::OnStream(std::uint32_t room, const StreamMsg& m) {
    auto rit = rooms_.find(room);
    if (rit == rooms_.end()) return;
    Room& r = rit->second;
    const auto values = DecodeValues(m.data);
    if (!values || values->empty()) return;
    const auto* table = std::get_if<engine::NetFrameTable>(&values->front());
    if (!table || table->empty()) return;
    r.keptFrom[m.viewId] = table->begin()->first;
}

void RoomBots::Step(Bot& b) {
    // As the computer opponents of a single-player race: the runner's step, then its taps.
    const float t = static_cast<float>(b.nextFrame) * kStep;
    if (b.nextFrame == 0) b.model.StartRunning(0);
    b.table[b.nextFrame] = b.model.FixedStep(kStep, t, 0);
    b.model.TapSuccesses(b.tapper.TapsThisStep(b.model, rnd_), b.model.TapGain(kStep));
    b.nextFrame += 1;
}

void RoomBots::Tick(double now) {
    now_ = now;
    for (auto& [id, r] : rooms_) {
        bool any = false;
        for (Bot& b : r.bots) {
            if (b.startAt < 0 || now < b.startAt) continue;
            any = true;
            while (b.startAt + static_cast<double>(b.nextFrame + 1) * kStep <= now &&
                   b.nextFrame < kMaxFrames && !r.raceOver)
                Step(b);
        }
        if (!any || now - r.lastStream < kStreamInterval) continue;
        r.lastStream = now;
        std::int32_t keptFrom = 0;
        bool heard = false;
        for (auto& [view, from] : r.keptFrom) {
            keptFrom = heard ? std::min(keptFrom, from) : from;
            heard = true;
        }
        for (Bot& b : r.bots) {
            if (b.startAt < 0 || now < b.startAt) continue;
            // Pruned as an owner prunes: nothing a game still needs.
            while (!b.table.empty() && b.table.begin()->first < keptFrom)
                b.table.erase(b.table.begin());
            while (b.table.size() > kMaxKept) b.table.erase(b.table.begin());
            StreamMsg s;
            s.viewId = b.view;
            s.sender = b.actor;
            s.data = EncodeValues({b.table});
            out_.BotStream(id, s);
        }
    }
}

std::vector<RoomBots::BotView> RoomBots::Inspect(std::uint32_t room) const {
    std::vector<BotView> out;
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return out;
    for (const Bot& b : it->second.bots)
        out.push_back({b.view, it->second.level < 0 ? kDefaultLevel : it->second.level,
                       b.startAt >= 0, b.nextFrame, &b.model});
    return out;
}

}  // namespace roomserver
