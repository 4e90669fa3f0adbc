#pragma once
// The app-wide one- or two-button message box, owned by the application manager.
#include <functional>
#include <string>

#include "engine/Behaviour.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Text;
class World;
}  // namespace engine

class CommonMessageDialog : public engine::Behaviour {
  public:
    // Scene values.
    engine::CanvasGroup* canvGpBG = nullptr;
    engine::RectTransform* rectDialog = nullptr;
    engine::Text* textTitle = nullptr;
    engine::Text* textMsg = nullptr;
    engine::RectTransform* rectTfMsgArea = nullptr;
    float offsetHeightNoTitle = 60;
    float offsetPosY_NoTitle = 30;
    engine::GameObject* objButton1 = nullptr;
    engine::GameObject* objButton2 = nullptr;
    engine::Text* textButton1 = nullptr;
    engine::Text* textButton2 = nullptr;
    engine::GameObject* objButton1Strong = nullptr;
    engine::GameObject* objButton2Strong = nullptr;
    engine::Text* textButton1Strong = nullptr;
    engine::Text* textButton2Strong = nullptr;
    engine::CanvasGroup* canvGpButtons = nullptr;

    // Run-time.
    std::string sTitle, sMsg, sButton1, sButton2;
    bool isStrongBtn1 = false, isStrongBtn2 = false;
    std::function<void()> callbackButton1, callbackButton2;
    bool isStarted = false;
    float heightMsgArea = 0;
    float posYMsgArea = 0;

    void ShowDialog(const std::string& msg, const std::string& button1, bool isStrong1,
                    std::function<void()> callback1, const std::string& title,
                    const std::string& button2, bool isStrong2, std::function<void()> callback2);
    void HideDialog();
    void HideDialogForced() { HideDialog(); }
    void OnClickButton1();
    void OnClickButton2();

    // Builds the dialog's objects under `parent` (a canvas) and wires every scene value.
    static CommonMessageDialog* Build(engine::World& w, engine::GameObject* parent);

  protected:
    void Start() override;

  private:
    void Show();
    void SetValues();
    // The buttons' group both swallows taps and stops them reaching the buttons.
    void SetButtonsTakeTaps(bool on);
    int idTweenBG_ = 0, idTweenScale_ = 0;
    engine::GameObject* titleRule_ = nullptr;  // the accent under the title
};
