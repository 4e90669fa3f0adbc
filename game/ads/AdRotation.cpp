/*
 * Walks the configured ids until one network shows its advert.
 */
#include "game/ads/AdRotation.h"

bool CallSelectedAdNetworkFunction(int& counter, const std::vector<int>& list,
                                   const AdShowFunctions& functions, int reCnt) {
    while (true) {
        if (reCnt >= static_cast<int>(list.size())) return false;
        const int n = static_cast<int>(list.size());
        // Adding n keeps the index non-negative: for -1 and n = 3 it gives 2.
        const int id = list[static_cast<std::size_t>(((counter % n) + n) % n)];
        auto it = functions.find(id);
        if (it != functions.end() && it->second && it->second()) return true;
        ++reCnt;
        ++counter;
    }
}
