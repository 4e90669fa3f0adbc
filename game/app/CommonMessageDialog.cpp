/*
 * Stores the content of a one- or two-button message and plays its opening and closing. ShowDialog
 * fills the fields, SetValues copies them into the widgets, and Show starts two tweens: the
 * background fades in while the box grows. The buttons take taps once the opening has finished and
 * lose them when the closing begins; a tap runs the stored callback and then HideDialog. Both
 * directions share the same two tween ids, so a new call cancels what the previous one left
 * running.
 */
#include "game/app/CommonMessageDialog.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/UiStyle.h"

void CommonMessageDialog::Start() {
    Log("Start CommonMessageDialog");
    isStarted = true;
    // The laid-out height and position are recorded before Show changes them. Show computes from
    // these values on each call, so the no-title offsets do not pile up.
    if (rectTfMsgArea) {
        heightMsgArea = rectTfMsgArea->sizeDelta.y;
        posYMsgArea = rectTfMsgArea->anchoredPosition.y;
    }
    Show();
}

void CommonMessageDialog::ShowDialog(const std::string& msg, const std::string& button1,
                                     bool isStrong1, std::function<void()> callback1,
                                     const std::string& title, const std::string& button2,
                                     bool isStrong2, std::function<void()> callback2) {
    sMsg = msg;
    sButton1 = button1;
    isStrongBtn1 = isStrong1;
    callbackButton1 = std::move(callback1);
    sTitle = title;
    sButton2 = button2;
    isStrongBtn2 = isStrong2;
    callbackButton2 = std::move(callback2);
    // Before Start the recorded height and position are still 0, so an early call only stores its
    // content and Start shows it.
    if (isStarted) Show();
}

void CommonMessageDialog::Show() {
    SetValues();
    if (rectTfMsgArea) {
        if (sTitle.empty()) {
            // With no title the area grows into the free space: Build's height of 170 becomes 230
            // and y goes from 18 to 48. The shift is half the growth, so with a centred pivot the
            // lower edge stays put.
            rectTfMsgArea->sizeDelta.y = heightMsgArea + offsetHeightNoTitle;
            rectTfMsgArea->anchoredPosition.y = posYMsgArea + offsetPosY_NoTitle;
        } else {
            rectTfMsgArea->sizeDelta.y = heightMsgArea;
            rectTfMsgArea->anchoredPosition.y = posYMsgArea;
        }
    }
    auto& tw = world().tweens();
    // A close still in progress would otherwise end by deactivating the background of the dialog
    // now opening.
    tw.Cancel(idTweenBG_);
    tw.Cancel(idTweenScale_);
    auto life = gameObject().lifeToken();
    if (canvGpBG) {
        canvGpBG->alpha = 0;
        canvGpBG->gameObject().SetActive(true);
        engine::CanvasGroup* bg = canvGpBG;
        idTweenBG_ =
            tw.Value(0, 1, 0.2f, [bg](float v) { bg->alpha = v; }).SetRealtime().SetOwner(life);
    }
    SetButtonsTakeTaps(false);
    if (rectDialog) {
        rectDialog->transform().localScale = {0, 0, 1};
        engine::RectTransform* box = rectDialog;
        // OutBack overshoots full size before it settles, so the buttons wait for the tween's
        // completion at 0.4 s, not for the scale to reach 1.
        idTweenScale_ = tw.Value(0, 1, 0.4f,
                                 [box](float v) {
                                     box->transform().localScale = {v, v, 1};
                                 })
                            .SetEase(engine::Ease::OutBack)
                            .SetRealtime()
                            .SetOwner(life)
                            .OnComplete([this] { SetButtonsTakeTaps(true); });
    }
}

void CommonMessageDialog::SetValues() {
    // The plain and strong variants of a button occupy the same place, so all four go off first
    // and one per needed slot comes back on.
    for (engine::GameObject* o : {objButton1, objButton2, objButton1Strong, objButton2Strong})
        if (o) o->SetActive(false);
    // Escape presses the only button, or the second one (the way out) of two.
    auto setCancel = [](engine::GameObject* o, bool c) {
        if (auto* b = o ? o->GetComponent<engine::Button>() : nullptr) b->cancel = c;
    };
    setCancel(objButton1, sButton2.empty());
    setCancel(objButton1Strong, sButton2.empty());
    setCancel(objButton2, !sButton2.empty());
    setCancel(objButton2Strong, !sButton2.empty());
    if (textTitle) textTitle->text = sTitle;
    if (titleRule_) titleRule_->SetActive(!sTitle.empty());
    if (textMsg) textMsg->text = sMsg;
    if (textButton1) textButton1->text = sButton1;
    if (textButton1Strong) textButton1Strong->text = sButton1;
    // One button sits in the middle; with two they share the width.
    const float x1 = sButton2.empty() ? 0.0f : -150.0f;
    // The buttons are 260 wide, so centres at -150 and 150 leave a gap of 40 between them. Only
    // the first one moves, since the second is shown only beside it.
    for (engine::GameObject* o : {objButton1, objButton1Strong})
        if (o)
            if (auto* rt = o->GetComponent<engine::RectTransform>()) rt->anchoredPosition.x = x1;
    if (sButton2.empty()) {
        if (engine::GameObject* o = isStrongBtn1 ? objButton1Strong : objButton1)
            o->SetActive(true);
        return;
    }
    if (textButton2) textButton2->text = sButton2;
    if (textButton2Strong) textButton2Strong->text = sButton2;
    if (engine::GameObject* o = isStrongBtn1 ? objButton1Strong : objButton1) o->SetActive(true);
    if (engine::GameObject* o = isStrongBtn2 ? objButton2Strong : objButton2) o->SetActive(true);
}

void CommonMessageDialog::OnClickButton1() {
    if (callbackButton1) {
        // The copy keeps the callable alive while it runs, even if callbackButton1 is replaced
        // during the call.
        auto cb = callbackButton1;
        cb();
    }
    HideDialog();
}

void CommonMessageDialog::OnClickButton2() {
    if (callbackButton2) {
        auto cb = callbackButton2;
        cb();
    }
    HideDialog();
}

void CommonMessageDialog::SetButtonsTakeTaps(bool on) {
    if (!canvGpButtons) return;
    canvGpButtons->interactable = on;
    canvGpButtons->blocksRaycasts = on;
}

void CommonMessageDialog::HideDialog() {
    // Taps are cut off first, so a second tap during the closing cannot run the callback again.
    SetButtonsTakeTaps(false);
    auto& tw = world().tweens();
    tw.Cancel(idTweenBG_);
    tw.Cancel(idTweenScale_);
    auto life = gameObject().lifeToken();
    if (canvGpBG) {
        engine::CanvasGroup* bg = canvGpBG;
        // Starting from the present alpha avoids a jump when the dialog closes while still
        // opening: at 0.5 it fades from 0.5, not from 1.
        float from = bg->alpha;
        idTweenBG_ =
            tw.Value(from, 0, 0.2f, [bg](float v) { bg->alpha = v; }).SetRealtime().SetOwner(life);
    }
    if (rectDialog) {
        engine::RectTransform* box = rectDialog;
        engine::CanvasGroup* bg = canvGpBG;
        float from = box->transform().localScale.x;
        idTweenScale_ = tw.Value(from, 0, 0.4f,
                                 [box](float v) {
                                     box->transform().localScale = {v, v, 1};
                                 })
                            .SetRealtime()
                            .SetOwner(life)
                            .OnComplete([bg] {
                                // The box is a child of the background, so switching that off
                                // hides both. It waits for the 0.4 s shrink, because the fade is
                                // already over at 0.2 s.
                                if (bg) bg->gameObject().SetActive(false);
                            });
    }
}

// The background holds the box, and the box holds the title, message area and buttons. Start reads
// the message area's layout, so the fields have to be wired before Start runs.
CommonMessageDialog* CommonMessageDialog::Build(engine::World& w, engine::GameObject* parent) {
    using namespace engine;
    GameObject* root = w.CreateObject("CommonMessageDialog", parent);
    root->AddComponent<RectTransform>()->Stretch();
    auto* dlg = root->AddComponent<CommonMessageDialog>();

    // The dimmed screen behind the box also swallows every tap meant for it.
    GameObject* bg = w.CreateObject("BG", root);
    bg->AddComponent<RectTransform>()->Stretch();
    bg->AddComponent<Image>()->color = {0.04f, 0.06f, 0.12f, 0.6f};
    dlg->canvGpBG = bg->AddComponent<CanvasGroup>();

    GameObject* box = w.CreateObject("Dialog", bg);
    dlg->rectDialog = box->AddComponent<RectTransform>();
    dlg->rectDialog->Place({0.5f, 0.5f}, {0, 0}, {700, 410});
    Image* shadow = ui_style::MakePanel(w, box, "Shadow", {0.5f, 0.5f}, {0, -10}, {700, 410},
                                        Color{0, 0, 0, 0.28f}, 28);
    shadow->raycastTarget = false;
    Image* frame = ui_style::MakePanel(w, box, "Frame", {0.5f, 0.5f}, {0, 0}, {700, 410},
                                       ui_style::kPanel, 28);
    frame->outlineColor = ui_style::kPanelEdge;
    frame->outlineWidth = 4;

    dlg->textTitle = ui_style::MakeText(w, box, "Title", "", 36, {0.5f, 1}, {0, -54}, {620, 56},
                                        ui_style::kInk, true);
    dlg->textTitle->resizeTextForBestFit = true;
    dlg->textTitle->resizeTextMinSize = 22;
    // The rule hangs under the title but has its own switch, because an empty title only clears
    // the text and leaves the title object active.
    Image* rule = ui_style::MakePanel(w, &dlg->textTitle->gameObject(), "Rule", {0.5f, 0}, {0, -6},
                                      {96, 6}, ui_style::kPanelEdge, 3);
    rule->raycastTarget = false;
    dlg->titleRule_ = &rule->gameObject();

    GameObject* msgArea = w.CreateObject("MessageArea", box);
    dlg->rectTfMsgArea = msgArea->AddComponent<RectTransform>();
    dlg->rectTfMsgArea->Place({0.5f, 0.5f}, {0, 18}, {620, 170});
    dlg->textMsg = msgArea->AddComponent<Text>();
    dlg->textMsg->fontSize = 30;
    dlg->textMsg->lineSpacing = 1.2f;
    dlg->textMsg->color = ui_style::kInk;
    dlg->textMsg->resizeTextForBestFit = true;
    dlg->textMsg->resizeTextMinSize = 20;

    GameObject* buttons = w.CreateObject("Buttons", box);
    buttons->AddComponent<RectTransform>()->Stretch();
    dlg->canvGpButtons = buttons->AddComponent<CanvasGroup>();

    auto make = [&](const char* name, float x, bool strong, Text*& label,
                    void (CommonMessageDialog::*handler)()) {
        Button* b = ui_style::MakeButton(w, buttons, name, "", {0.5f, 0}, {x, 68}, {260, 84},
                                         strong, label);
        // The buttons' group switches them off while the box opens; they should not flash grey.
        b->colors.disabled = b->colors.normal;
        b->colors.pressed = {0.82f, 0.82f, 0.82f, 1};
        label->fontSize = 32;
        // Without wrapping, a long caption stays on one line and shrinks from 32 towards 18.
        label->wrap = false;
        label->resizeTextForBestFit = true;
        label->resizeTextMinSize = 18;
        label->gameObject().GetComponent<RectTransform>()->Stretch(18, 4, 18, 4);
        b->onClick.Add([dlg, handler] { (dlg->*handler)(); });
        return &b->gameObject();
    };
    // Both variants of a slot share one handler, so strength changes only the look. The -150 is
    // provisional: SetValues sets the first button's x on each show.
    dlg->objButton1 =
        make("Button1", -150, false, dlg->textButton1, &CommonMessageDialog::OnClickButton1);
    dlg->objButton1Strong = make("Button1Strong", -150, true, dlg->textButton1Strong,
                                 &CommonMessageDialog::OnClickButton1);
    dlg->objButton2 =
        make("Button2", 150, false, dlg->textButton2, &CommonMessageDialog::OnClickButton2);
    dlg->objButton2Strong = make("Button2Strong", 150, true, dlg->textButton2Strong,
                                 &CommonMessageDialog::OnClickButton2);
    return dlg;
}
