#pragma once
// Key-value preference stores: get with a default for a missing key, set, and flush.
// A value set without a flush reaches permanent storage only at the next Save() of that store;
// if the process dies first, it is lost.
#include <string>
#include <string_view>

namespace engine {

class Prefs {
  public:
    virtual ~Prefs() = default;
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key,
                                  std::string_view defaultValue = {}) const = 0;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Writes everything set since the last flush as one committed transaction.
    virtual void Save() = 0;
    // True while something set or deleted is not yet on disk (before a Save(), or after one that
    // could not write). A store that keeps nothing on disk has nothing to lose.
    virtual bool HasUnsavedChanges() const { return false; }
};

}  // namespace engine
