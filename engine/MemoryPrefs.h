/*
 * Implements the preference interface on a map from key to a variant of int, float and string.
 * Setters replace value and type together, and getters return the stored value only if it has the
 * type asked for.
 */
#pragma once
// A preference store held in memory only (tests, and a run with no store configured).
#include <map>
#include <string>
#include <variant>

#include "engine/Prefs.h"

namespace engine {

class MemoryPrefs : public Prefs {
  public:
    int GetInt(std::string_view key, int d = 0) const override {
        auto it = values_.find(std::string(key));
        // No conversion between types: after SetFloat("a", 2), GetInt("a", 7) returns 7, just as
        // for a missing key.
        return it != values_.end() && std::holds_alternative<int>(it->second)
                   ? std::get<int>(it->second)
                   : d;
    }
    float GetFloat(std::string_view key, float d = 0.0f) const override {
        auto it = values_.find(std::string(key));
        return it != values_.end() && std::holds_alternative<float>(it->second)
                   ? std::get<float>(it->second)
                   : d;
    }
    std::string GetString(std::string_view key, std::string_view d = {}) const override {
        auto it = values_.find(std::string(key));
        return it != values_.end() && std::holds_alternative<std::string>(it->second)
                   ? std::get<std::string>(it->second)
                   : std::string(d);
    }
    // True whatever the stored type, so a getter may still return its default for a key that
    // exists.
    bool HasKey(std::string_view key) const override { return values_.count(std::string(key)) > 0; }
    void SetInt(std::string_view key, int v) override { values_[std::string(key)] = v; }
    void SetFloat(std::string_view key, float v) override { values_[std::string(key)] = v; }
    void SetString(std::string_view key, std::string_view v) override {
        // Copies the text, because the view may not outlive the call.
        values_[std::string(key)] = std::string(v);
    }
    void DeleteKey(std::string_view key) override { values_.erase(std::string(key)); }
    // Nothing to write out; the count lets a caller see how often saving was requested.
    void Save() override { ++saves; }
    int saves = 0;

  private:
    std::map<std::string, std::variant<int, float, std::string>> values_;
};

}  // namespace engine
