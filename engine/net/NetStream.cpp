/*
 * Keeps an ordered list of values: Write appends, and Read hands them out from the front until
 * none remain.
 */
#include "engine/Network.h"

namespace engine {

NetStream::NetStream(NetArgs values) : writing_(false), values_(std::move(values)) {}

void NetStream::Write(const NetValue& v) {
    values_.push_back(v);
}

std::optional<NetValue> NetStream::Read() {
    if (next_ >= values_.size()) return std::nullopt;
    return values_[next_++];
}

}  // namespace engine
