#include "game/ads/AdsManager.h"

#include "engine/World.h"
#include "game/app/AppManager.h"
#include "game/profile/DataManager.h"

AdsManager* AdsManager::Instance = nullptr;

void AdsManager::Awake() {
    if (Instance && Instance != this) {
        world().Destroy(&gameObject());
        return;
    }
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
}

void AdsManager::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AdsManager::ShowNotReadyVideoMessage() {
    if (!AppManager::Instance) return;
    bool jp = DataManager::Instance && DataManager::Instance->IsJP();
    AppManager::Instance->ShowCommonMessageDialog(
        jp ? "いまは動画を再生できません。\nしばらくしてからもう一度お試しください。"
           : "No video is ready right now.\nPlease try again later.");
}
