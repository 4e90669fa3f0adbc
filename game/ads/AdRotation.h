#pragma once
// The rotation shared by banners, interstitials and rewarded adverts: start at the kind's
// counter in the configured order of network ids and try each entry once, wrapping around,
// until one network shows its advert.
#include <functional>
#include <map>
#include <vector>

using AdShowFunctions = std::map<int, std::function<bool()>>;

// True when a network showed; `counter` has moved on by one for each entry tried and failed.
// The caller stores counter + 1 as the kind's next start.
bool CallSelectedAdNetworkFunction(int& counter, const std::vector<int>& list,
                                   const AdShowFunctions& functions, int reCnt = 0);
