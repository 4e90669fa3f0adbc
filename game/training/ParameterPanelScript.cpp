#include "game/training/ParameterPanelScript.h"

#include "engine/ui/Ui.h"
#include "game/profile/DataManager.h"

void ParameterPanelScript::SetSliderParameter(int charaNum, int p, ParameterType type) {
    const auto i = static_cast<std::size_t>(type);
    if (i >= 4) return;
    if (sliderParameters[i]) sliderParameters[i]->fillAmount = engine::Clamp01(p / 100.0f);
    if (sliderMaxParameters[i] && DataManager::Instance)
        sliderMaxParameters[i]->fillAmount =
            engine::Clamp01(DataManager::Instance->GetCharaParameterMax(charaNum, type) / 100.0f);
    if (textValues[i]) textValues[i]->text = std::to_string(p);
}
