/*
 * Turns the client's event callbacks into plain strings that a test can compare. The constructor
 * takes over the client, subscribes to its events and then sets the player name. From then on
 * events append to one list in the order they fire, while received calls go to a list of their
 * own. Failure codes are also kept as numbers.
 */
#pragma once
// One player of the room service in a test: its client and a record of what it heard.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Network.h"

namespace testing_support {

struct RoomPlayer {
    std::unique_ptr<engine::RoomClient> client;
    std::vector<std::string> seen;   // events in order: "joined", "entered P2", "master 2" …
    std::vector<std::string> calls;  // "VIEW NAME from SENDER INTS…"
    // Both causes stay -1 until the matching event delivers a code.
    int failCause = -1;
    int lostCause = -1;

    // The handlers capture this, so the object must stay at one address for as long as the client
    // can raise events.
    RoomPlayer(std::unique_ptr<engine::RoomClient> c, const std::string& name)
        : client(std::move(c)) {
        using namespace engine;
        auto& e = client->events;
        e.connectedToMaster.Add([this] { seen.push_back("master"); });
        e.roomJoined.Add([this] { seen.push_back("joined"); });
        e.roomCreated.Add([this] { seen.push_back("created"); });
        e.joinRandomFailed.Add([this](int, const std::string&) { seen.push_back("randomFailed"); });
        e.playerEntered.Add([this](const NetPlayer& p) { seen.push_back("entered " + p.name); });
        e.playerLeft.Add([this](const NetPlayer& p) { seen.push_back("left " + p.name); });
        e.masterChanged.Add([this](const NetPlayer& p) {
            seen.push_back("master " + std::to_string(p.actorNumber));
        });
        e.objectCreated.Add(
            [this](const NetObject& o) { seen.push_back("object " + std::to_string(o.viewId)); });
        e.objectDestroyed.Add([this](const NetObject& o) {
            seen.push_back("destroyed " + std::to_string(o.viewId));
        });
        e.connectFailed.Add([this](int c) {
            failCause = c;
            seen.push_back("connectFailed");
        });
        e.disconnected.Add([this](int c) {
            lostCause = c;
            seen.push_back("disconnected");
        });
        e.maxUsersReached.Add([this] { seen.push_back("maxUsers"); });
        // Only 32-bit integer arguments are written out; others are skipped. View 7, name HIT,
        // sender 2 and arguments 5, "x", 9 give "7 HIT from 2 5 9".
        e.callReceived.Add([this](int view, const std::string& n, const NetArgs& args, int from) {
            std::string s = std::to_string(view) + " " + n + " from " + std::to_string(from);
            for (auto& a : args)
                if (auto* i = std::get_if<std::int32_t>(&a)) s += " " + std::to_string(*i);
            calls.push_back(s);
        });
        client->SetPlayerName(name);
    }
    // Compares whole entries, so "entered P2" matches but "entered" alone does not.
    bool Saw(const std::string& what) const {
        return std::find(seen.begin(), seen.end(), what) != seen.end();
    }
};

}  // namespace testing_support
