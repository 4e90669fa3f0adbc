#pragma once
// The title hub's panels, built on the title canvas and wired into its controller: the logo,
// the menu, the status panel with best time and rank, the counters and present box, the
// tutorial arrows and skip button, and the notice for a profile whose clock was set back.
namespace engine {
class GameObject;
class World;
}  // namespace engine

class TitleController;

// Button names, for the headless player and the tests.
namespace title_buttons {
inline constexpr const char* kTimeAttack = "ButtonTimeAttack";
inline constexpr const char* kOnline = "ButtonOnline";
inline constexpr const char* kTraining = "ButtonTraining";
inline constexpr const char* kCharacters = "ButtonCharacters";
inline constexpr const char* kLeaderboard = "ButtonLeaderboard";
inline constexpr const char* kSettings = "ButtonSettings";
inline constexpr const char* kHelp = "ButtonHelp";
inline constexpr const char* kSkipTutorial = "ButtonSkipTutorial";
inline constexpr const char* kPresentBox = "ButtonPBox";
}  // namespace title_buttons

void BuildTitleHub(engine::World& w, engine::GameObject* canvas, TitleController* tc);
