/*
 * Builds the object tree of the video advert and hands back its manager. The root carries the
 * manager; under it come the blinking spinner and then the framed area, which holds the picture
 * and the advert mark. The manager's pointers are filled in here because its Start() reads them
 * for the slide's end position and the picture's size.
 */
#include "game/ads/MyAdVideoArea.h"

#include "engine/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "game/ads/MyAdVideoManager.h"
#include "game/app/Blinking.h"
#include "game/app/UiStyle.h"

using namespace engine;

namespace {
constexpr float kFrame = 4;  // the frame around the picture
}

MyAdVideoManager* BuildMyAdVideoArea(World& w, GameObject* parent, Vec2 position, Vec2 size,
                                     bool jp) {
    GameObject* root = w.CreateObject("MyAdVideo", parent);
    auto* rt = root->AddComponent<RectTransform>();
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    auto* mgr = root->AddComponent<MyAdVideoManager>();

    Text* spinner = ui_style::MakeText(w, root, "MyAdSpinner", "● ● ●", 26, {0.5f, 0.5f}, {0, 0},
                                       size, ui_style::kPlainShade, true);
    spinner->gameObject().AddComponent<CanvasGroup>();
    spinner->gameObject().AddComponent<Blinking>()->toAlpha = 0.2f;
    mgr->objSpinner = &spinner->gameObject();

    Image* area = ui_style::MakePanel(w, root, "MyAdVideoArea", {0.5f, 0.5f}, {0, 0}, size,
                                      ui_style::kInk, 10);
    area->outlineColor = ui_style::kPanelEdge;
    area->outlineWidth = 3;
    auto* button = area->gameObject().AddComponent<Button>();
    button->targetGraphic = area;
    // The capture is a plain pointer; the button sits under the same root object that carries the
    // manager.
    button->onClick.Add([mgr] { mgr->OnClick(); });
    mgr->rectTfVideoArea = area->gameObject().GetComponent<RectTransform>();

    GameObject* picture = w.CreateObject("MyAdVideoImage", &area->gameObject());
    auto* prt = picture->AddComponent<RectTransform>();
    // The frame is taken off both sides: a size of 200 x 120 gives a picture of 192 x 112.
    prt->sizeDelta = {size.x - 2 * kFrame, size.y - 2 * kFrame};
    mgr->rawImage = picture->AddComponent<RawImage>();

    // Marked as an advert, as any advert in the game is: a tag on the frame's corner, off the
    // picture's title.
    Image* mark = ui_style::MakePanel(w, &area->gameObject(), "MyAdMark", {0, 1}, {-4, 2}, {40, 20},
                                      ui_style::kPanelEdge, 6);
    // The mark and its label take no touches, so a tap on them still reaches the area's button.
    mark->raycastTarget = false;
    Text* label = ui_style::MakeText(w, &mark->gameObject(), "Label", jp ? "広告" : "AD", 14,
                                     {0.5f, 0.5f}, {0, 0}, {40, 20}, ui_style::kPaper, true);
    label->raycastTarget = false;

    // Two separate switches: the screen turns the root on, and CallbackStarted() turns the area
    // on.
    area->gameObject().SetActive(false);  // until a video plays
    root->SetActive(false);
    return mgr;
}
