#include "engine/prefs/EncryptedPrefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "engine/Crypto.h"
#include "engine/prefs/PrefsStore.h"

namespace engine {

namespace {

using prefs_detail::Cell;
using prefs_detail::Row;

constexpr const char* kSealedType = "sealed";
// The first byte of every sealed value says what follows: a 32-bit little-endian int, the bits of
// a float in the same order, or the text's bytes.
constexpr char kIntTag = 'i';
constexpr char kFloatTag = 'f';
constexpr char kStringTag = 's';

void AppendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

std::uint32_t ReadU32(const std::string& in, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

void Wipe(void* data, std::size_t n) {
    ::explicit_bzero(data, n);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

// Makes the new file's name durable too, not only its contents.
void SyncParent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

class EncryptedPrefs final : public prefs_detail::CachedPrefs {
  public:
    EncryptedPrefs(const std::string& dbPath, std::string keyPath, PrefsLogSink log)
        : CachedPrefs(dbPath, std::move(log)), keyPath_(std::move(keyPath)) {}
    ~EncryptedPrefs() override { Wipe(key_.data(), key_.size()); }

  protected:
    bool PrepareCodec(std::vector<Row>& rows) override {
        if (!haveKey_ && !FindKey(rows)) return false;
        if (rows.empty() || AnyOpens(rows)) return true;
        // Values sealed under another key: new saves must not bury them. The file and the key
        // that does not open it move aside together; the right key put back beside the moved
        // file opens it again.
        const std::string what = "the key " + keyPath_ + " opens none of the " +
                                 std::to_string(rows.size()) + " stored values";
        if (!Writable()) {
            Log(what + "; nothing is changed while the store cannot be written");
            return false;
        }
        const auto suffix = SetAside({keyPath_}, rows);
        if (!suffix) return false;
        Log(what + "; both moved aside to " + dbPath() + *suffix + " and " + keyPath_ + *suffix +
            "; starting an empty store under a new key");
        Wipe(key_.data(), key_.size());
        haveKey_ = false;
        std::string reason;
        if (!CreateKey(&reason)) {
            KeyLog("no key (" + reason + "); changes are kept in memory");
            return false;
        }
        haveKey_ = true;
        return true;
    }

    std::optional<Value> Decode(const Row& row) const override {
        const auto* sealed = std::get_if<prefs_detail::Blob>(&row.value);
        if (row.type != kSealedType || !sealed) return std::nullopt;
        std::optional<std::string> plain = AesGcmOpen(key_, *sealed, row.key);
        if (!plain || plain->empty()) return std::nullopt;
        std::optional<Value> value;
        const char tag = (*plain)[0];
        if (tag == kIntTag && plain->size() == 5) {
            value = static_cast<int>(ReadU32(*plain, 1));
        } else if (tag == kFloatTag && plain->size() == 5) {
            value = std::bit_cast<float>(ReadU32(*plain, 1));
        } else if (tag == kStringTag) {
            value = plain->substr(1);
        }
        Wipe(plain->data(), plain->size());
        return value;
    }

    std::optional<std::pair<std::string, Cell>> Encode(const std::string& key,
                                                       const Value& value) const override {
        std::string plain;
        if (const int* i = std::get_if<int>(&value)) {
            plain += kIntTag;
            AppendU32(plain, static_cast<std::uint32_t>(*i));
        } else if (const float* f = std::get_if<float>(&value)) {
            plain += kFloatTag;
            AppendU32(plain, std::bit_cast<std::uint32_t>(*f));
        } else {
            plain += kStringTag;
            plain += std::get<std::string>(value);
        }
        Bytes sealed = AesGcmSeal(key_, plain, key);
        Wipe(plain.data(), plain.size());
        if (sealed.empty()) return std::nullopt;
        return std::pair<std::string, Cell>(kSealedType, std::move(sealed));
    }

  private:
    enum class KeyFile { Ok, Missing, Damaged, Unavailable };

    void KeyLog(const std::string& line) const { Log("key file " + keyPath_ + ": " + line); }

    // Reads the key into key_.
    KeyFile ReadKey(std::string* reason) {
        // Never blocks: a FIFO in the key's place is refused below, not waited on.
        const int fd = ::open(keyPath_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            *reason = std::strerror(err);
            if (err == ENOENT) return KeyFile::Missing;
            // Running out of descriptors or memory says nothing about the file.
            if (err == EMFILE || err == ENFILE || err == ENOMEM || err == EINTR)
                return KeyFile::Unavailable;
            return KeyFile::Damaged;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            *reason = "not a regular file";
            ::close(fd);
            return KeyFile::Damaged;
        }
        std::uint8_t buffer[kKeySize + 1];
        std::size_t total = 0;
        while (total < sizeof buffer) {
            const ssize_t n = ::read(fd, buffer + total, sizeof buffer - total);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                *reason = std::strerror(errno);
                ::close(fd);
                Wipe(buffer, sizeof buffer);
                return KeyFile::Damaged;
            }
            if (n == 0) break;
            total += static_cast<std::size_t>(n);
        }
        if (total != kKeySize) {
            // The file's own size, as the buffer stops one byte past a key.
            *reason =
                std::to_string(total > kKeySize ? static_cast<std::size_t>(st.st_size) : total) +
                " bytes instead of " + std::to_string(kKeySize);
            ::close(fd);
            Wipe(buffer, sizeof buffer);
            return KeyFile::Damaged;
        }
        if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) == 0)
            KeyLog("was readable by others; now owner-only");
        ::close(fd);
        std::memcpy(key_.data(), buffer, kKeySize);
        Wipe(buffer, sizeof buffer);
        return KeyFile::Ok;
    }

    // Makes a fresh key and writes it durably before anything is sealed with it.
    bool CreateKey(std::string* reason) {
        if (!prefs_detail::MakeParentDirs(keyPath_, reason)) return false;
        AesKey fresh;
        if (!RandomBytes(fresh.data(), fresh.size())) {
            *reason = "no random bytes";
            return false;
        }
        const int fd = ::open(keyPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            Wipe(fresh.data(), fresh.size());
            // Another process made one first: use it.
            if (err == EEXIST) return ReadKey(reason) == KeyFile::Ok;
            *reason = std::string("cannot create: ") + std::strerror(err);
            return false;
        }
        // The umask must not leave the owner unable to read it back.
        bool ok =
            ::fchmod(fd, 0600) == 0 && WriteAll(fd, fresh.data(), fresh.size()) && ::fsync(fd) == 0;
        if (!ok) *reason = std::string("cannot write: ") + std::strerror(errno);
        if (::close(fd) != 0 && ok) {
            ok = false;
            *reason = std::string("cannot write: ") + std::strerror(errno);
        }
        if (!ok) {
            ::unlink(keyPath_.c_str());
            Wipe(fresh.data(), fresh.size());
            return false;
        }
        SyncParent(keyPath_);
        key_ = fresh;
        Wipe(fresh.data(), fresh.size());
        return true;
    }

    // True when at least one stored row opens with key_.
    bool AnyOpens(const std::vector<Row>& rows) const {
        for (const Row& row : rows)
            if (Decode(row)) return true;
        return false;
    }

    // Reads the key, or makes a new one when there is none to read. Stored values that no key
    // can open any more (the key is missing or damaged) move aside with what is left of it first.
    bool FindKey(std::vector<Row>& rows) {
        std::string reason;
        const KeyFile state = ReadKey(&reason);
        if (state == KeyFile::Ok) {
            haveKey_ = true;
            return true;
        }
        if (state == KeyFile::Unavailable) {
            KeyLog("cannot be read now (" + reason + "); changes are kept in memory");
            return false;
        }
        const std::string what = state == KeyFile::Missing ? "missing" : "damaged (" + reason + ")";
        // On a first run there is nothing to lose, so nothing to say.
        if (!rows.empty() || state == KeyFile::Damaged) {
            if (!rows.empty() && !Writable()) {
                KeyLog(what + "; nothing is changed while the store cannot be written");
                return false;
            }
            std::vector<std::string> partners;
            if (state == KeyFile::Damaged) partners.push_back(keyPath_);
            std::optional<std::string> suffix;
            if (rows.empty()) {
                std::string error;
                suffix = prefs_detail::MoveAsideTogether(partners, {}, &error);
                if (!suffix) {
                    KeyLog(what + " and cannot be moved aside (" + error +
                           "); changes are kept in memory");
                    return false;
                }
                KeyLog(what + "; moved to " + keyPath_ + *suffix + ", making a new key");
            } else {
                suffix = SetAside(partners, rows);
                if (!suffix) return false;
                KeyLog(what + "; the " + dbPath() + " it sealed moved to " + dbPath() + *suffix +
                       (partners.empty() ? "" : " and the key to " + keyPath_ + *suffix) +
                       "; starting an empty store under a new key");
            }
        }
        if (!CreateKey(&reason)) {
            KeyLog("no key (" + reason + "); changes are kept in memory");
            return false;
        }
        haveKey_ = true;
        return true;
    }

    static constexpr std::size_t kKeySize = sizeof(AesKey);

    std::string keyPath_;
    AesKey key_{};
    bool haveKey_ = false;
};

}  // namespace

std::unique_ptr<Prefs> OpenEncryptedPrefs(const std::string& dbPath, const std::string& keyPath,
                                          PrefsLogSink log) {
    auto prefs = std::make_unique<EncryptedPrefs>(dbPath, keyPath, std::move(log));
    prefs->Attach();
    return prefs;
}

}  // namespace engine
