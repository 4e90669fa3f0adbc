#pragma once
// Help and message popups built from templates: a new help dialog each time, one message dialog
// built on first use and reused.
#include <functional>
#include <string>

#include "engine/Behaviour.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

class GUIDialog;

// Builds a template's objects and returns its root.
using GUITemplate = std::function<engine::GameObject*(engine::World&)>;

class GUIController : public engine::Behaviour {
  public:
    // Scene values.
    GUITemplate dialogHelpTemplate;
    GUITemplate dialogMessageTemplate;

    // Run-time.
    engine::GameObject* objDialogMessageCanvas = nullptr;
    engine::GameObject* objPanelDialogMessage = nullptr;

    void ShowDialogHelp();
    void ShowDialogMessage(const std::string& msg);

    // Builds the template and names its root as engines name a copy: "<name>(Clone)".
    static engine::GameObject* Instantiate(engine::World& w, const GUITemplate& t);
};
