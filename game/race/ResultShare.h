#pragma once
// Sharing a picture of the race result: the share button cuts the result area out of the
// screen, shows it enlarged with confirm and cancel; confirming writes "Zipfoot_SS.jpg" in the
// temporary cache folder and hands the picture and the text (time, configured message and link)
// to the platform's share — on the desktop the text goes to the clipboard and a small sheet
// shows the picture's path with a button that opens its folder. The single-player and the
// online race result each carry one.
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace engine {
class RawImage;
class RectTransform;
class Text;
struct RgbaImage;
}  // namespace engine

class ResultShare : public engine::Behaviour {
  public:
    // Scene values.
    engine::RectTransform* rectShareContentArea = nullptr;
    engine::RawImage* rawImageShare = nullptr;
    engine::RectTransform* rectShareImageExpand = nullptr;
    engine::GameObject* objShareButton = nullptr;
    engine::GameObject* objShareSheet = nullptr;     // the desktop's sheet
    engine::GameObject* objShareBackdrop = nullptr;  // dims the result under preview and sheet
    engine::Text* textShareSheet = nullptr;

    // Run-time.
    bool isShareClicked = false;
    std::shared_ptr<engine::RgbaImage> screenShot;
    engine::RectTransform* rectRawImageShare = nullptr;
    engine::Vec2 orgShareImagePos{}, orgShareImageSize{};
    float fTimeForShare = 0;
    std::string lastSharedPath;  // the file the last confirm wrote

    void OnClickShare();
    void OnClickShareOK();
    void OnClickShareCancel();
    void OnClickOpenShareFolder();
    void OnClickCloseShareSheet();
    // " Time:12.345" (" タイム:" in Japanese).
    std::string ShareScore() const;
    // The configured share text and link.
    std::string ShareMessage() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    engine::Routine ScreenCaptureAndSetRawImageForShare(float delay);
    void ExpandShareImage();
    void ResetScreenShot();
    int resetTween_ = 0;
    bool expanded_ = false;  // the picture left its place and must go back
    engine::Vec2 orgAnchorMin_{}, orgAnchorMax_{}, orgPivot_{};
};
