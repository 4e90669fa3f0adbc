#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when the object goes.
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
  public:
    // /tmp/zipfoot-<tag>-XXXXXX; throws when no folder can be made.
    explicit TempDir(std::string_view tag = "test");
    // Folders a test left read-only are made writable again, so nothing stays behind.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::string path_;
    std::filesystem::path dir_;
};

}  // namespace testing_support
