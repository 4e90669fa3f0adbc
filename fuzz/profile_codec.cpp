// The profile's list texts and date forms: any stored text is read without a crash, and what the
// codecs write reads back as written.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/DateTime.h"
#include "game/profile/ProfileCodec.h"

namespace {
// Aborting makes a broken rule show up as a crash, which the fuzzer detects, in builds without
// assertions too.
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // One byte sets both: 38 gives n = 18 and, with 38 % 4 = 2, the separator '/'. n can lie past
    // the end of a 16-element list.
    const std::size_t n = mode % 20;
    const char sep = "|,/:"[mode % 4];

    for (const auto& part : profile::Split(text, sep)) {
        int v = 0;
        (void)profile::ParseInt(part, v);
    }
    (void)profile::ElementInt(text, n, sep);
    (void)profile::CountEqual(text, "1", sep);
    // Replacing one element keeps every other element's text.
    const std::string replaced = profile::ReplaceElementInt(text, n, 7, sep);
    const auto before = profile::Split(text, sep);
    const auto after = profile::Split(replaced, sep);
    // Compared first so that after[i] exists below. When n is past the end no index equals it, so
    // every element must come back unchanged.
    Check(before.size() == after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        Check(i == n ? after[i] == "7" : after[i] == before[i]);

    if (profile::IsIntList(text, 16)) Check(profile::Split(text, ',').size() == 16);
    if (profile::IsIntTable(text, 16, 4)) {
        // Wrapped into the 16 by 4 table: n = 18 gives group 2.
        const std::size_t g = n % 16, i = mode % 4;
        const std::string t = profile::ReplaceTableInt(text, g, i, 42);
        Check(profile::IsIntTable(t, 16, 4));
        Check(profile::TableInt(t, g, i) == 42);
    }
    (void)profile::GroupString(text, n);
    (void)profile::TableInt(text, n, mode % 5);

    std::int64_t ticks = 0;
    if (engine::ParseDateTime(text, ticks)) {
        std::int64_t again = 0;
        // Only the ticks must survive the round trip; the formatted text may differ from the
        // input.
        Check(engine::ParseDateTime(engine::FormatDateTime(ticks), again) && again == ticks);
    }
    // One mode byte and eight for the integer, copied with memcpy because data + 1 need not be
    // aligned.
    if (size >= 9) {
        std::int64_t binary = 0;
        std::memcpy(&binary, data + 1, sizeof binary);
        std::int64_t utc = 0;
        if (profile::DecodeLocalBinary(binary, utc)) {
            std::int64_t back = 0;
            Check(profile::DecodeLocalBinary(profile::EncodeLocalBinary(utc), back) && back == utc);
        }
    }
    return 0;
}
