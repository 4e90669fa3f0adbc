#pragma once
// Small named files the game keeps for itself beside its preference stores (race replays).
// A name is a plain file name: letters, digits, '-', '_' and '.', not starting with '.'; any
// other name is refused, so a name can never reach outside the store's folder. A write
// replaces the whole file at once (a crash leaves the old file or the new one).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class FileStore {
  public:
    virtual ~FileStore() = default;
    // The file's bytes; none when it does not exist, cannot be read or is larger than maxBytes.
    virtual std::optional<std::string> Read(std::string_view name, std::size_t maxBytes) = 0;
    virtual bool Write(std::string_view name, std::string_view bytes) = 0;
    virtual bool Remove(std::string_view name) = 0;

    static bool ValidName(std::string_view name);
};

// Files in memory, for tests and for a World without a data folder.
class MemoryFileStore final : public FileStore {
  public:
    std::optional<std::string> Read(std::string_view name, std::size_t maxBytes) override;
    bool Write(std::string_view name, std::string_view bytes) override;
    bool Remove(std::string_view name) override;
    std::map<std::string, std::string, std::less<>> files;
};

// Files in a folder, created on the first write.
std::unique_ptr<FileStore> MakeFolderFileStore(std::string folder);

}  // namespace engine
