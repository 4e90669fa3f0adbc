#include "game/ads/AdsManager.h"

#include "engine/World.h"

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
