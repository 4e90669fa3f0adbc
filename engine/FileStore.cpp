/*
 * Keeps small named byte strings behind one interface, either in a map or as files in a folder.
 * Trouble is reported through the return value, an empty optional or false. The folder store runs
 * ValidName before it joins a name to its path, and it writes to a side file that is then renamed
 * to the real name.
 */
#include "engine/FileStore.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine {

// Neither slash is in the accepted set and a leading '.' is refused, so sub-paths and ".." fail.
// "run-1.dat" passes; "../a" and a name of 65 characters do not.
bool FileStore::ValidName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> MemoryFileStore::Read(std::string_view name, std::size_t maxBytes) {
    auto it = files.find(name);
    if (!ValidName(name) || it == files.end() || it->second.size() > maxBytes) return std::nullopt;
    return it->second;
}

bool MemoryFileStore::Write(std::string_view name, std::string_view bytes) {
    if (!ValidName(name)) return false;
    files[std::string(name)] = std::string(bytes);
    return true;
}

bool MemoryFileStore::Remove(std::string_view name) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    files.erase(it);
    return true;
}

namespace {
namespace fs = std::filesystem;

class FolderFileStore final : public FileStore {
  public:
    explicit FolderFileStore(std::string folder) : folder_(std::move(folder)) {}

    std::optional<std::string> Read(std::string_view name, std::size_t maxBytes) override {
        if (!ValidName(name)) return std::nullopt;
        std::error_code ec;
        const fs::path p = folder_ / fs::path(name);
        // The size is checked before the buffer is allocated, so an oversized file costs no
        // memory. A missing file sets ec and ends here as well.
        const auto size = fs::file_size(p, ec);
        if (ec || size > maxBytes) return std::nullopt;
        std::ifstream in(p, std::ios::binary);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        // Fails when the file could not be opened or is now shorter than the size measured above.
        // An empty file reads zero bytes and succeeds.
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) return std::nullopt;
        return bytes;
    }

    bool Write(std::string_view name, std::string_view bytes) override {
        if (!ValidName(name)) return false;
        std::error_code ec;
        fs::create_directories(folder_, ec);
        const fs::path p = folder_ / fs::path(name);
        fs::path tmp = p;
        tmp += ".tmp";
        {
            // The inner scope closes the stream before the rename; a failed write returns with the
            // old file untouched.
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) ||
                !out.flush())
                return false;
        }
        fs::rename(tmp, p, ec);
        if (ec) fs::remove(tmp, ec);
        return !ec;
    }

    bool Remove(std::string_view name) override {
        if (!ValidName(name)) return false;
        std::error_code ec;
        return fs::remove(folder_ / fs::path(name), ec);
    }

  private:
    fs::path folder_;
};
}  // namespace

std::unique_ptr<FileStore> MakeFolderFileStore(std::string folder) {
    return std::make_unique<FolderFileStore>(std::move(folder));
}

}  // namespace engine
