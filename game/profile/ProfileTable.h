#pragma once
// The profile's stored values in one table: for each key its store, the DataManager field it
// holds, how an existing profile reads it when the key is missing or damaged, whether a full
// save writes it, and whether its own save flushes at once. DataManager's load, full save and
// every single-value save are driven from here, so a key is named once.
#include <string>
#include <variant>
#include <vector>

class DataManager;

namespace profile {

enum class Store { Plain, Secure };
// What a value's own save does: commit the store at once, or leave it to the next save.
enum class Flush { AtOnce, WithNextSave };
// How a stored whole number reads as a flag.
enum class FlagRead { NonZero, IsOne };

using FieldRef = std::variant<int DataManager::*, bool DataManager::*, float DataManager::*,
                              std::string DataManager::*>;

struct ProfileEntry {
    const char* key;
    Store store;
    FieldRef field;
    Flush flush;
    bool inFullSave;     // written by SaveDataAll
    bool loadedByTable;  // read by the table when an existing profile loads (others by hand)
    int intDefault = 0;  // a missing whole number or flag reads as this
    FlagRead flagRead = FlagRead::NonZero;
    // A list value: its new-profile text, which a missing or damaged list reads as.
    const char* listFallback = nullptr;
    bool (*listValid)(const std::string&) = nullptr;
};

const std::vector<ProfileEntry>& ProfileTable();
// The entry of `key`; every key DataManager saves has one.
const ProfileEntry& ProfileEntryFor(const char* key);

}  // namespace profile
