#pragma once
// The title screen's menu while the screens are being built: one button per screen. A button
// whose scene exists loads it through the application manager; one whose scene is not there yet
// says so in the common message dialog. Texts follow the profile's language.
#include <string>
#include <vector>

#include "engine/Behaviour.h"

namespace engine {
class Button;
class GameObject;
class Text;
class World;
}  // namespace engine

class TitleHub : public engine::Behaviour {
  public:
    struct Entry {
        const char* buttonName;
        const char* labelJP;
        const char* labelEN;
        const char* sceneName;  // empty: the button opens a dialog instead
        bool strong;
    };
    // The menu, in screen order.
    static const std::vector<Entry>& Entries();

    // Scene values: each entry's label, in the order of Entries(), then the two corner buttons.
    std::vector<engine::Text*> textLabels;
    engine::Text* textSettings = nullptr;
    engine::Text* textHelp = nullptr;
    engine::Text* textLineJP = nullptr;
    engine::Text* textLineEN = nullptr;
    // The mode buttons, disabled while a training runs.
    std::vector<engine::Button*> buttonGame;

    // Run-time: the first tap that changes the scene locks the menu.
    bool isChangeScene = false;

    void OnClickEntry(std::size_t index);
    void OnClickTimeAttack();
    void OnClickOnline();
    void OnClickSettings();
    void OnClickHelp();
    void ShowComingSoon();
    // Loads the scene when it exists (true); otherwise shows "coming soon" (false).
    bool LoadSceneIfReady(const std::string& sceneName);

    // Builds the menu on the title's canvas and wires its buttons.
    static TitleHub* Build(engine::World& w, engine::GameObject* canvas);

  protected:
    void Start() override;

  private:
    static bool IsJP();
};
