#pragma once
// What the two stores say about the profile at load, decided from both together. The saved-marker
// of the plain store alone is not enough: that store can be lost or damaged while the encrypting
// store still holds the whole profile, and a first run can be cut between its two saves.
#include <string>

namespace engine {
class Prefs;
}
class DataManager;

enum class StoredProfile {
    None,        // a first launch: no marker, no sealed values
    Saved,       // the marker and sealed values
    MarkerLost,  // sealed values without the marker: an existing profile, its plain store lost
    FirstRunCutShort,  // the marker without any sealed value: the first save never finished
};

StoredProfile FindStoredProfile(const engine::Prefs& plain, const engine::Prefs& secure);

// The log line that says what a recovered profile kept.
std::string RecoveredProfileSummary(const DataManager& profile);
