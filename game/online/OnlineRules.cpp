#include "game/online/OnlineRules.h"

#include <algorithm>
#include <cmath>

namespace online {

namespace {
int Hundredths(float time) {
    return static_cast<int>(std::trunc(time * 100.0f));
}
}  // namespace

int CalculatePoints(int rank, float time, int playerCount) {
    const int base = (2200 - Hundredths(time)) / 2;
    const float factor = static_cast<float>(playerCount - rank) * 0.1f + 1.0f;
    return static_cast<int>(static_cast<float>(base) * factor * 1.25f);
}

int CalculateCoin(int rank, float time, int playerCount) {
    static constexpr std::array<int, 4> bonus{1500, 800, 300, 50};
    static constexpr std::array<int, 4> minimum{400, 200, 100, 50};
    // A place outside the room (a runner that found no result) is paid as the last place.
    const int index = std::clamp(rank - playerCount + 3, 0, 3);
    const auto i = static_cast<std::size_t>(index);
    return std::max(minimum[i], bonus[i] + 1200 - Hundredths(time));
}

std::vector<PlaceChange> CheckPlayerResults(std::vector<int>& places) {
    std::vector<PlaceChange> changes;
    const int n = static_cast<int>(places.size());
    auto set = [&](int runner, int place) {
        places[static_cast<std::size_t>(runner)] = place;
        changes.push_back({runner, place});
    };
    // A skipped place is filled by the first runner one place lower.
    for (int i = 1; i <= n; ++i) {
        if (std::find(places.begin(), places.end(), i) != places.end()) continue;
        auto next = std::find(places.begin(), places.end(), i + 1);
        if (next != places.end()) set(static_cast<int>(next - places.begin()), i);
    }
    // A shared place goes to the earlier runner; the others follow it in list order.
    for (int j = 0; j <= n; ++j) {
        if (std::count(places.begin(), places.end(), j) < 2) continue;
        int next = j;
        for (int r = 0; r < n; ++r)
            if (places[static_cast<std::size_t>(r)] == j) set(r, next++);
    }
    return changes;
}

std::vector<PodiumSpot> SetPodium(const std::vector<int>& places) {
    std::array<bool, 4> taken{};
    std::vector<PodiumSpot> spots;
    for (int place : places) {
        PodiumSpot s{-1, place};
        if (place >= 1 && place <= 4) {
            int p = place;
            while (p <= 4 && taken[static_cast<std::size_t>(p - 1)]) ++p;
            s.place = p;
            if (p <= 4) {
                s.slot = p - 1;
                taken[static_cast<std::size_t>(p - 1)] = true;
            }
        }
        spots.push_back(s);
    }
    return spots;
}

}  // namespace online
