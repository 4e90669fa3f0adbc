#pragma once
// The headless player's --replay: a saved race run again through the race rules, with one JSON
// line per event (the race, each runner's finish in order, the result).
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

struct RaceStats;
// The Stats view's figures as the headless player prints them.
nlohmann::json StatsJson(const RaceStats& stats);

// 0 when the replay gives the time and place it recorded; 6 when it runs but does not; 1 when
// it cannot be run at all (error says why).
int RunReplay(std::string_view bytes, std::string& error,
              const std::function<void(const std::string&)>& emit);
