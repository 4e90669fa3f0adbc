// What the game server's load drivers share: their CPU pinning and their signed requests.
#pragma once

#include <sched.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/http/CurlHttpClient.h"
#include "services/gameserver/Form.h"

namespace bench_load {

// The request check texts the drivers give the servers they start.
inline constexpr const char* kHead = "bench";
inline constexpr const char* kTail = "loadtest";

// "2,3,4" as numbers; pieces that are not numbers from 0 to 1023 are skipped.
inline std::vector<int> ParseNumberList(const std::string& text) {
    std::vector<int> cpus;
    std::size_t start = 0;
    while (start < text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        if (auto v = gameserver::ParseInt(std::string_view(text).substr(start, comma - start), 0,
                                          1023)) {
            cpus.push_back(static_cast<int>(*v));
        }
        start = comma + 1;
    }
    return cpus;
}

// Keeps this process (and what it forks later) on CPUS; no list leaves it where it is.
inline void PinProcess(const std::vector<int>& cpus) {
    if (cpus.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cpus) CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// A form body signed as the game signs it, with RAND as its one-use value.
inline std::string SignedBody(gameserver::Fields fields, std::string rand) {
    fields.emplace_back("rand", std::move(rand));
    std::vector<std::string_view> values;
    for (const auto& kv : fields) values.push_back(kv.second);
    fields.emplace_back("ck", gameserver::RequestCheck(kHead, values, kTail));
    return engine::EncodeForm(fields);
}

}  // namespace bench_load
