#include "game/screens/TitleHub.h"

#include "engine/World.h"
#include "engine/ui/Ui.h"
#include "game/app/AppManager.h"
#include "game/app/UiStyle.h"
#include "game/profile/DataManager.h"

using namespace engine;

const std::vector<TitleHub::Entry>& TitleHub::Entries() {
    static const std::vector<Entry> entries = {
        {"ButtonTimeAttack", "タイムアタック", "Time Attack", "GameScene", true},
        {"ButtonTraining", "トレーニング", "Training", "TrainingScene", false},
        {"ButtonCharacters", "キャラクター", "Characters", "SelectScene", false},
        {"ButtonOnline", "オンライン対戦", "Online Race", "LobbyScene", false},
    };
    return entries;
}

bool TitleHub::IsJP() {
    return DataManager::Instance && DataManager::Instance->IsJP();
}

void TitleHub::Start() {
    const bool jp = IsJP();
    // While a training runs the runner is busy: no races and no change of character.
    const bool training = DataManager::Instance && DataManager::Instance->trainingFlag;
    for (Button* b : buttonGame)
        if (b) b->interactable = !training;
    const auto& entries = Entries();
    for (std::size_t i = 0; i < entries.size() && i < textLabels.size(); ++i)
        if (textLabels[i]) textLabels[i]->text = jp ? entries[i].labelJP : entries[i].labelEN;
    if (textSettings) textSettings->text = jp ? "設定" : "Settings";
    if (textHelp) textHelp->text = jp ? "遊び方" : "How to Play";
    // The title's line shows in the player's language only.
    Text* shown = jp ? textLineJP : textLineEN;
    Text* other = jp ? textLineEN : textLineJP;
    if (other) other->gameObject().SetActive(false);
    if (shown) {
        shown->gameObject().SetActive(true);
        if (auto* rt = shown->gameObject().GetComponent<RectTransform>())
            rt->anchoredPosition.y = -300;
    }
}

bool TitleHub::LoadSceneIfReady(const std::string& sceneName) {
    if (isChangeScene) return true;
    if (!AppManager::Instance || sceneName.empty() || !world().HasScene(sceneName)) {
        ShowComingSoon();
        return false;
    }
    isChangeScene = true;
    AppManager::Instance->LoadScene(sceneName);
    return true;
}

void TitleHub::ShowComingSoon() {
    if (!AppManager::Instance) return;
    const bool jp = IsJP();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "この画面はまもなく登場します。\nお楽しみに！"
           : "This screen is coming soon.\nStay tuned!",
        "OK", true);
}

void TitleHub::OnClickEntry(std::size_t index) {
    const auto& entries = Entries();
    if (index >= entries.size() || isChangeScene) return;
    const std::string name = entries[index].buttonName;
    if (name == "ButtonTimeAttack") return OnClickTimeAttack();
    if (name == "ButtonOnline") return OnClickOnline();
    LoadSceneIfReady(entries[index].sceneName);
}

void TitleHub::OnClickTimeAttack() {
    LoadSceneIfReady("GameScene");
}

void TitleHub::OnClickOnline() {
    if (isChangeScene || !AppManager::Instance) return;
    if (world().HasScene("LobbyScene")) {
        LoadSceneIfReady("LobbyScene");
        return;
    }
    // Until the lobby exists, offer the race that does.
    const bool jp = IsJP();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "オンライン対戦は準備中です。\nタイムアタックで腕を磨きませんか？"
           : "Online races are on their way.\nSharpen your sprint in Time Attack?",
        jp ? "タイムアタックへ" : "Time Attack", true, [this] { OnClickTimeAttack(); },
        jp ? "オンライン対戦" : "Online Race", jp ? "とじる" : "Close", false, nullptr);
}

void TitleHub::OnClickSettings() {
    LoadSceneIfReady("SettingsScene");
}

void TitleHub::OnClickHelp() {
    if (!AppManager::Instance) return;
    const bool jp = IsJP();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "左右のボタンを交互にタップして加速！\n同じ側を続けて押すと減速します。"
           : "Tap left and right in turn to speed up!\nThe same side twice slows you down.",
        "OK", false, nullptr, jp ? "遊び方" : "How to Play");
}

TitleHub* TitleHub::Build(World& w, GameObject* canvas) {
    GameObject* root = w.CreateObject("TitleHub", canvas);
    root->AddComponent<RectTransform>()->Stretch();
    auto* hub = root->AddComponent<TitleHub>();
    if (GameObject* jp = canvas->FindChild("LineJP")) hub->textLineJP = jp->GetComponent<Text>();
    if (GameObject* en = canvas->FindChild("LineEN")) hub->textLineEN = en->GetComponent<Text>();

    // The main row sits between the title lines and the track.
    const auto& entries = Entries();
    const float width = 270, gap = 26;
    const float total = entries.size() * width + (entries.size() - 1) * gap;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        float x = -total * 0.5f + width * 0.5f + i * (width + gap);
        Text* label = nullptr;
        Vec2 size = entries[i].strong ? Vec2{width, 96} : Vec2{width, 84};
        Button* b = ui_style::MakeButton(w, root, entries[i].buttonName, "", {0.5f, 0}, {x, 300},
                                         size, entries[i].strong, label);
        label->fontSize = entries[i].strong ? 36 : 31;
        b->onClick.Add([hub, i] { hub->OnClickEntry(i); });
        hub->textLabels.push_back(label);
        if (std::string(entries[i].sceneName) != "TrainingScene") hub->buttonGame.push_back(b);
    }
    Text* label = nullptr;
    Button* settings = ui_style::MakeButton(w, root, "ButtonSettings", "", {1, 1}, {-110, -52},
                                            {180, 60}, false, label);
    label->fontSize = 26;
    settings->onClick.Add([hub] { hub->OnClickSettings(); });
    hub->textSettings = label;
    Button* help = ui_style::MakeButton(w, root, "ButtonHelp", "", {1, 1}, {-306, -52}, {180, 60},
                                        false, label);
    label->fontSize = 26;
    help->onClick.Add([hub] { hub->OnClickHelp(); });
    hub->textHelp = label;
    return hub;
}
