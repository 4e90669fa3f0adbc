/*
 * Turns messages and lists of values into bytes and back. A packet starts with the version, the
 * type and a two-byte body length, high byte first; the message's fields follow without names or
 * padding. Encode and Decode run the same field list with a Writer or a Reader, so both directions
 * agree on the order. The Reader remembers its first failure, which lets the field lists go
 * without checks of their own, and Decode asks for the result at the end. Calls and streams carry
 * their values as an opaque block with a tagged format of its own, read either to build the values
 * or just to check them.
 */
#include "engine/net/RoomProtocol.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace engine::roomproto {

// Returns null for a type that has no row. The table has 256 entries, so every possible byte is a
// valid index, and it is built once, on the first call.
const MsgRow* FindRow(std::uint8_t type) {
    // Indexed by type: every packet looks its row up, some more than once.
    static const auto byType = [] {
        std::array<const MsgRow*, 256> rows{};
        for (const MsgRow& r : kMessages) rows[static_cast<std::uint8_t>(r.type)] = &r;
        return rows;
    }();
    return byType[type];
}

namespace {

// ---- writing and reading fields; one Fields() per message serves both directions

struct Writer {
    std::vector<std::uint8_t>& out;
    void U8(std::uint8_t v) { out.push_back(v); }
    // High byte first, whatever the machine's own order: 0x1234 goes out as 12 34.
    void U16(std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
    }
    void U32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    }
    void operator()(std::uint8_t& v) { U8(v); }
    void operator()(bool& v) { U8(v ? 1 : 0); }
    void operator()(std::uint16_t& v) { U16(v); }
    void operator()(std::uint32_t& v) { U32(v); }
    void operator()(std::int32_t& v) { U32(static_cast<std::uint32_t>(v)); }
    void operator()(float& v) {
        std::uint32_t u;
        // Copies the bits; reading the float through an integer pointer would break the aliasing
        // rules.
        std::memcpy(&u, &v, 4);
        U32(u);
    }
    template <class E>
    requires std::is_enum_v<E>
    void operator()(E& v) { U8(static_cast<std::uint8_t>(v)); }
    // Strings up to 255 bytes carry a 1-byte length; the bound is checked on reading.
    void Str(std::string& s, std::size_t max) {
        // A longer string is cut at max without notice, so callers that must not lose the end have
        // to check first. max may not exceed 255, or the length byte would wrap.
        const std::size_t n = std::min(s.size(), max);
        U8(static_cast<std::uint8_t>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void Bytes(std::vector<std::uint8_t>& b, std::size_t max) {
        // Cut at max as well, with a two-byte length in front.
        const std::size_t n = std::min(b.size(), max);
        U16(static_cast<std::uint16_t>(n));
        out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    }
    template <class T, class F>
    void List(std::vector<T>& items, std::size_t max, F&& each) {
        // Items past max are left out, and the count is that of the items really written.
        const std::size_t n = std::min(items.size(), max);
        U8(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) each(items[i]);
    }
    bool ok() const { return true; }
};

// Reads with a failure flag that stays set. After the first failure the number reads return 0 and
// pos stays where it is, so a field list can run to its end without harm and be judged once
// through ok().
struct Reader {
    std::span<const std::uint8_t> in;
    std::size_t pos = 0;
    bool good = true;
    bool Need(std::size_t n) {
        // pos moves only after a successful Need and so never passes the end. That keeps the
        // subtraction from wrapping, while pos + n could overflow.
        if (!good || in.size() - pos < n) good = false;
        return good;
    }
    std::uint8_t U8() { return Need(1) ? in[pos++] : 0; }
    std::uint16_t U16() {
        if (!Need(2)) return 0;
        const std::uint16_t v = static_cast<std::uint16_t>(in[pos] << 8 | in[pos + 1]);
        pos += 2;
        return v;
    }
    std::uint32_t U32() {
        if (!Need(4)) return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | in[pos + static_cast<std::size_t>(i)];
        pos += 4;
        return v;
    }
    void operator()(std::uint8_t& v) { v = U8(); }
    void operator()(bool& v) {
        const std::uint8_t b = U8();
        // Any byte but 0 and 1 is refused, which leaves each bool a single encoding.
        if (b > 1) good = false;
        v = b == 1;
    }
    void operator()(std::uint16_t& v) { v = U16(); }
    void operator()(std::uint32_t& v) { v = U32(); }
    void operator()(std::int32_t& v) { v = static_cast<std::int32_t>(U32()); }
    void operator()(float& v) {
        const std::uint32_t u = U32();
        std::memcpy(&v, &u, 4);
        // Infinities and NaN are refused, so the numbers that come out of a decoded message are
        // finite.
        if (!std::isfinite(v)) good = false;
    }
    // Takes any byte, also one that names no enumerator; EnumsInRange looks at the result once the
    // message is complete.
    template <class E>
    requires std::is_enum_v<E>
    void operator()(E& v) { v = static_cast<E>(U8()); }
    void Str(std::string& s, std::size_t max) {
        const std::size_t n = U8();
        // Checked against both the field's limit and the bytes left before anything is copied.
        if (n > max || !Need(n)) {
            good = false;
            return;
        }
        s.assign(reinterpret_cast<const char*>(in.data() + pos), n);
        pos += n;
    }
    void Bytes(std::vector<std::uint8_t>& b, std::size_t max) {
        const std::size_t n = U16();
        if (n > max || !Need(n)) {
            good = false;
            return;
        }
        b.assign(in.begin() + static_cast<std::ptrdiff_t>(pos),
                 in.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    }
    template <class T, class F>
    void List(std::vector<T>& items, std::size_t max, F&& each) {
        const std::size_t n = U8();
        // The count is checked before resize, so a packet cannot ask for more than max items.
        // Reading stops at the first item that fails.
        if (n > max) good = false;
        if (!good) return;
        items.resize(n);
        for (auto& it : items) {
            each(it);
            if (!good) return;
        }
    }
    bool ok() const { return good; }
};

// In these functions the order of the calls is the layout of the packet. Adding, removing or
// moving a line changes what goes over the wire, so both ends have to change together. The limits
// work differently by direction: the Writer cuts to them, the Reader refuses what exceeds them.
template <class V>
void Fields(V& v, Hello& m) {
    v.Str(m.gameVersion, kMaxGameVersion);
    v.Str(m.playerName, kMaxPlayerName);
}
template <class V>
void Fields(V& v, Welcome& m) {
    v(m.playersOnline);
}
template <class V>
void Fields(V&, JoinRandom&) {}
template <class V>
void Fields(V& v, CreateRoom& m) {
    v(m.maxPlayers);
    v(m.flags);
}
template <class V>
void Fields(V& v, RoomFailed& m) {
    v(m.request);
    v(m.error);
}
template <class V>
void Entry(V& v, PlayerEntry& p) {
    v(p.actor);
    v.Str(p.name, kMaxPlayerName);
    v(p.isBot);
}
template <class V>
void Fields(V& v, Joined& m) {
    v(m.roomId);
    v(m.created);
    v(m.actor);
    v(m.master);
    v(m.maxPlayers);
    v(m.flags);
    v.Str(m.scene, kMaxSceneName);
    // The list handles the count, and Entry lays out each player just as PlayerEntered does.
    v.List(m.players, kMaxRoomPlayers, [&](PlayerEntry& p) { Entry(v, p); });
}
template <class V>
void Fields(V& v, PlayerEntered& m) {
    Entry(v, m.player);
}
template <class V>
void Fields(V& v, PlayerLeft& m) {
    v(m.actor);
}
template <class V>
void Fields(V& v, MasterChanged& m) {
    v(m.actor);
}
template <class V>
void Fields(V&, LeaveRoom&) {}
template <class V>
void Fields(V&, RoomLeft&) {}
template <class V>
void Fields(V& v, SetRoomFlags& m) {
    v(m.flags);
}
template <class V>
void Fields(V& v, RoomFlags& m) {
    v(m.flags);
}
template <class V>
void Fields(V& v, LoadScene& m) {
    v.Str(m.scene, kMaxSceneName);
}
template <class V>
void Fields(V& v, SceneChanged& m) {
    v.Str(m.scene, kMaxSceneName);
}
template <class V>
void Object(V& v, ObjectInfo& o) {
    v(o.viewId);
    v(o.owner);
    v.Str(o.templateName, kMaxTemplateName);
    // Seven floats, the position and then the rotation with w last. Pointers are used because a
    // braced list cannot hold references.
    for (float* f : {&o.px, &o.py, &o.pz, &o.qx, &o.qy, &o.qz, &o.qw}) v(*f);
    v.List(o.openCalls, kMaxOpenCalls, [&](std::string& s) { v.Str(s, kMaxCallName); });
}
template <class V>
void Fields(V& v, CreateObject& m) {
    Object(v, m.object);
}
template <class V>
void Fields(V& v, ObjectCreated& m) {
    Object(v, m.object);
}
template <class V>
void Fields(V& v, CallMsg& m) {
    v(m.viewId);
    v(m.sender);
    v(m.target);
    v.Str(m.name, kMaxCallName);
    v.Bytes(m.args, kMaxCallArgs);
}
template <class V>
void Fields(V& v, StreamMsg& m) {
    v(m.viewId);
    v(m.sender);
    v.Bytes(m.data, kMaxStreamData);
}
template <class V>
void Fields(V& v, Online& m) {
    v(m.playersOnline);
}
template <class V>
void Fields(V& v, Redirect& m) {
    v.Str(m.address, kMaxAddress);
}

// The struct each type travels in.
Message Blank(MsgType t) {
    // Serves both directions: Decode fills the blank struct from the packet, and Encode compares
    // its index with that of the message it was given. The relayed kinds of call and stream share
    // a struct with the kinds a client sends.
    switch (t) {
        case MsgType::Hello:
            return Hello{};
        case MsgType::Welcome:
            return Welcome{};
        case MsgType::JoinRandom:
            return JoinRandom{};
        case MsgType::CreateRoom:
            return CreateRoom{};
        case MsgType::RoomFailed:
            return RoomFailed{};
        case MsgType::Joined:
            return Joined{};
        case MsgType::PlayerEntered:
            return PlayerEntered{};
        case MsgType::PlayerLeft:
            return PlayerLeft{};
        case MsgType::MasterChanged:
            return MasterChanged{};
        case MsgType::LeaveRoom:
            return LeaveRoom{};
        case MsgType::RoomLeft:
            return RoomLeft{};
        case MsgType::SetRoomFlags:
            return SetRoomFlags{};
        case MsgType::RoomFlags:
            return RoomFlags{};
        case MsgType::LoadScene:
            return LoadScene{};
        case MsgType::SceneChanged:
            return SceneChanged{};
        case MsgType::CreateObject:
            return CreateObject{};
        case MsgType::ObjectCreated:
            return ObjectCreated{};
        case MsgType::Call:
        case MsgType::CallRelay:
            return CallMsg{};
        case MsgType::Stream:
        case MsgType::StreamRelay:
            return StreamMsg{};
        case MsgType::Online:
            return Online{};
        case MsgType::Redirect:
            return Redirect{};
    }
    return JoinRandom{};
}

// Catches enum bytes outside their range after the Reader has cast them. A new enumerator in
// either enum needs its bound raised here, or packets that use it are refused.
bool EnumsInRange(const Message& m) {
    if (auto* f = std::get_if<RoomFailed>(&m)) return static_cast<int>(f->request) <= 2;
    if (auto* c = std::get_if<CallMsg>(&m)) return static_cast<int>(c->target) <= 1;
    return true;
}

}  // namespace

std::vector<std::uint8_t> Encode(MsgType type, const Message& m) {
    std::vector<std::uint8_t> out;
    out.reserve(256);  // most messages in one allocation
    out.push_back(kProtocolVersion);
    out.push_back(static_cast<std::uint8_t>(type));
    // Two placeholder bytes for the length, which is known once the body is written.
    out.push_back(0);
    out.push_back(0);
    // A type paired with the wrong struct gives an empty result, as does a packet over kMaxPacket
    // below; RoomClientImpl::Send takes that as nothing to send.
    if (m.index() != Blank(type).index()) return {};
    // The shared Fields() take non-const references for the Reader's sake; the Writer only
    // reads them, so the message is not copied first.
    Message& fields = const_cast<Message&>(m);
    Writer w{out};
    std::visit([&](auto& msg) { Fields(w, msg); }, fields);
    const std::size_t len = out.size() - kHeaderSize;
    if (out.size() > kMaxPacket) return {};
    // The length counts the body without the header: 300 bytes are 0x012C, stored as 1 and 44.
    out[2] = static_cast<std::uint8_t>(len >> 8);
    out[3] = static_cast<std::uint8_t>(len);
    return out;
}

std::optional<Decoded> Decode(std::span<const std::uint8_t> packet) {
    if (packet.size() < kHeaderSize || packet.size() > kMaxPacket) return std::nullopt;
    if (packet[0] != kProtocolVersion) return std::nullopt;
    const MsgRow* row = FindRow(packet[1]);
    if (!row) return std::nullopt;
    const std::size_t len = static_cast<std::size_t>(packet[2] << 8 | packet[3]);
    // The length must match exactly, so a packet that was cut short and one with extra bytes are
    // both refused before any field is read.
    if (len != packet.size() - kHeaderSize) return std::nullopt;
    Decoded d{row->type, Blank(row->type)};
    Reader r{packet.subspan(kHeaderSize)};
    std::visit([&](auto& msg) { Fields(r, msg); }, d.message);
    // The fields must also use up the whole body. Bytes left over mean that the sender laid out
    // the message differently.
    if (!r.ok() || r.pos != r.in.size() || !EnumsInRange(d.message)) return std::nullopt;
    return d;
}

// ---- values

namespace {
// These numbers are part of the format: EncodeValues writes them and ReadValues switches on them,
// so a changed number makes existing data unreadable.
enum : std::uint8_t { kTagBool = 0, kTagInt = 1, kTagFloat = 2, kTagString = 3, kTagTable = 4 };
}

std::vector<std::uint8_t> EncodeValues(const NetArgs& values) {
    std::vector<std::uint8_t> out;
    Writer w{out};
    // Values past kMaxValues are left off the end. The block is the count, then a tag and the
    // content for each value: true and the integer 5 become 02, 00 01, 01 00 00 00 05.
    const std::size_t n = std::min(values.size(), kMaxValues);
    w.U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, because the Writer's operators take non-const references.
        NetValue v = values[i];
        if (auto* b = std::get_if<bool>(&v)) {
            w.U8(kTagBool);
            w(*b);
        } else if (auto* x = std::get_if<std::int32_t>(&v)) {
            w.U8(kTagInt);
            w(*x);
        } else if (auto* f = std::get_if<float>(&v)) {
            w.U8(kTagFloat);
            w(*f);
        } else if (auto* s = std::get_if<std::string>(&v)) {
            w.U8(kTagString);
            w.Str(*s, kMaxStringValue);
        } else if (auto* t = std::get_if<NetFrameTable>(&v)) {
            w.U8(kTagTable);
            // A table over the limit loses its last entries; the loop stops after count of them,
            // so the number written always matches.
            const std::size_t count = std::min(t->size(), kMaxTableEntries);
            w.U16(static_cast<std::uint16_t>(count));
            std::size_t k = 0;
            for (const auto& [key, dist] : *t) {
                if (k++ == count) break;
                // Keys and distances come from a const table, so each goes through a local that
                // the Writer can take.
                std::int32_t kk = key;
                float dd = dist;
                w(kk);
                w(dd);
            }
        }
    }
    return out;
}

namespace {
// One reader for both uses: Build fills `out`; without it the values are only checked, by the
// same rules, and nothing is allocated for a well-formed table.
template <bool Build>
bool ReadValues(std::span<const std::uint8_t> data, NetArgs* out) {
    Reader r{data};
    const std::size_t n = r.U8();
    if (n > kMaxValues) return false;
    if constexpr (Build) out->reserve(n);
    for (std::size_t i = 0; i < n && r.ok(); ++i) {
        // At the end of the data U8 returns 0, which is the tag of a bool. That does no harm: the
        // failure flag is set by then, and the result is false.
        switch (r.U8()) {
            case kTagBool: {
                bool b = false;
                r(b);
                if constexpr (Build) out->emplace_back(b);
                break;
            }
            case kTagInt: {
                std::int32_t x = 0;
                r(x);
                if constexpr (Build) out->emplace_back(x);
                break;
            }
            case kTagFloat: {
                float f = 0;
                r(f);
                if constexpr (Build) out->emplace_back(f);
                break;
            }
            case kTagString: {
                std::string s;
                r.Str(s, kMaxStringValue);
                if constexpr (Build) out->emplace_back(std::move(s));
                break;
            }
            case kTagTable: {
                const std::size_t count = r.U16();
                // Each entry takes 8 bytes, a four-byte key and a four-byte float, so 3 entries
                // need 24. Testing the whole table up front refuses a false count before any entry
                // is read.
                if (count > kMaxTableEntries || !r.Need(count * 8)) return false;
                if constexpr (Build) {
                    NetFrameTable t;
                    for (std::size_t k = 0; k < count && r.ok(); ++k) {
                        std::int32_t key = 0;
                        float dist = 0;
                        r(key);
                        r(dist);
                        // The hint makes each insertion cheap when the keys arrive in rising
                        // order; other orders still work.
                        t.emplace_hint(t.end(), key, dist);
                    }
                    // A repeated key is not inserted twice: keys 4 and 4 leave a size of 1 against
                    // a count of 2.
                    if (t.size() != count) return false;  // repeated keys
                    out->emplace_back(std::move(t));
                } else {
                    // Keys in rising order, as every encoder writes them, cannot repeat; any
                    // other order is sorted to look.
                    const std::size_t at = r.pos;
                    // Keys 1, 3, 2 are not rising, but sorted they show no equal neighbours and
                    // pass; 1, 3, 1 sorts to 1, 1, 3 and is refused. Without this the check would
                    // accept data that DecodeValues turns down.
                    bool rising = true;
                    std::int32_t last = 0;
                    for (std::size_t k = 0; k < count && r.ok(); ++k) {
                        std::int32_t key = 0;
                        float dist = 0;
                        r(key);
                        r(dist);
                        if (k > 0 && key <= last) rising = false;
                        last = key;
                    }
                    if (!rising && r.ok()) {
                        // r has already moved past the table, so the keys are read again from
                        // where it began. The distances were checked on the first pass and are
                        // skipped here.
                        Reader again{data.subspan(at, count * 8)};
                        std::vector<std::int32_t> keys(count);
                        for (auto& key : keys) {
                            again(key);
                            again.U32();
                        }
                        std::sort(keys.begin(), keys.end());
                        if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
                            return false;  // repeated keys
                    }
                }
                break;
            }
            default:
                return false;
        }
    }
    // Bytes after the last value are an error too, so a block has to match its count exactly.
    return r.ok() && r.pos == data.size();
}
}  // namespace

// All or nothing: if a later value is bad, those already read are thrown away.
std::optional<NetArgs> DecodeValues(std::span<const std::uint8_t> data) {
    NetArgs out;
    if (!ReadValues<true>(data, &out)) return std::nullopt;
    return out;
}

// Accepts just what DecodeValues accepts, since both run the same reader, but leaves no values
// behind.
bool ValuesWellFormed(std::span<const std::uint8_t> data) {
    return ReadValues<false>(data, nullptr);
}

// Makes one line of text for a packet. One that does not decode is shown by its size and its first
// 48 bytes in hex, so it takes any input, an empty one included.
std::string Describe(std::span<const std::uint8_t> packet) {
    auto d = Decode(packet);
    std::string s;
    char buf[64];
    if (!d) {
        s = "bad packet (" + std::to_string(packet.size()) + " bytes):";
        for (std::size_t i = 0; i < packet.size() && i < 48; ++i) {
            std::snprintf(buf, sizeof buf, " %02x", packet[i]);
            s += buf;
        }
        if (packet.size() > 48) s += " …";
        return s;
    }
    s = FindRow(static_cast<std::uint8_t>(d->type))->name;
    if (auto* c = std::get_if<CallMsg>(&d->message)) {
        // The buffer is large enough for the widest numbers: two ids of 11 characters and a
        // one-digit target come to 46 characters with the labels. The name is added as a string,
        // outside the buffer.
        std::snprintf(buf, sizeof buf, " view=%d sender=%d target=%d ", c->viewId, c->sender,
                      static_cast<int>(c->target));
        s += buf + c->name;
    } else if (auto* st = std::get_if<StreamMsg>(&d->message)) {
        std::snprintf(buf, sizeof buf, " view=%d sender=%d bytes=%zu", st->viewId, st->sender,
                      st->data.size());
        s += buf;
    } else if (auto* o = std::get_if<CreateObject>(&d->message)) {
        s += " view=" + std::to_string(o->object.viewId) + " " + o->object.templateName;
    }
    return s;
}

}  // namespace engine::roomproto
