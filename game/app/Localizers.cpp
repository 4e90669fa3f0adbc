/*
 * Applies one language index to texts, pictures and sets of objects. Each localiser hands the
 * profile's index to its own change method at Start, and that method looks the index up in its
 * lists. Texts can also be set up from code through LocalizeText and switched again together,
 * which goes through the same change method.
 */
#include "game/app/Localizers.h"

#include "engine/World.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Ui.h"
#include "game/profile/DataManager.h"

using namespace engine;

int LanguageIndex() {
    return DataManager::Instance ? DataManager::Instance->SelectedLanguage : 0;
}

namespace {
// The result points into the list itself, so it holds only until that list changes.
template <class T>
const T* At(const std::vector<T>& list, int idx) {
    if (idx < 0 || static_cast<std::size_t>(idx) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(idx)];
}

std::string WithLineBreaks(std::string s) {
    // The mark takes three bytes in UTF-8 and the line break one. In "A◆B" it is found at 1, the
    // text shrinks to "A\nB", and the search goes on at 2, just behind the break.
    static const std::string kMark = "◆";
    for (std::size_t at = s.find(kMark); at != std::string::npos; at = s.find(kMark, at + 1))
        s.replace(at, kMark.size(), "\n");
    return s;
}
}  // namespace

// ---- texts

void TextLocalizerMulti::Awake() {
    if (!txt) txt = gameObject().GetComponent<Text>();
}

void TextLocalizerMulti::Start() {
    ChangeLocalizedText(GetIndexBySystemLanguage());
}

void TextLocalizerMulti::ChangeLocalizedText(int idx) {
    // Looked up here too, so that a call made before Awake still finds its text.
    if (!txt) txt = gameObject().GetComponent<Text>();
    if (!txt) return;
    if (const std::string* s = At(localizedStrings, idx)) {
        std::string shown = WithLineBreaks(*s);
        // An empty entry keeps the text that is already there.
        if (!shown.empty()) txt->text = std::move(shown);
    }
    // Any other face name leaves the weight as it is.
    if (const std::string* f = At(localizedFonts, idx)) {
        if (*f == "Bold") txt->bold = true;
        if (*f == "Regular") txt->bold = false;
    }
    if (const int* size = At(localizedFontSizes, idx)) txt->fontSize = static_cast<float>(*size);
    if (const float* ls = At(localizedLineSpacings, idx)) txt->lineSpacing = *ls;
}

TextLocalizerMulti* LocalizeText(Text* text, const std::string& japanese,
                                 const std::string& english) {
    if (!text) return nullptr;
    auto* loc = text->gameObject().GetComponent<TextLocalizerMulti>();
    if (!loc) loc = text->gameObject().AddComponent<TextLocalizerMulti>();
    loc->txt = text;
    // The list goes by language index, so English comes first although the parameters start with
    // Japanese.
    loc->localizedStrings = {english, japanese};
    loc->ChangeLocalizedText(LanguageIndex());
    return loc;
}

void ChangeAllLocalizedTexts(World& w, int idx, GameObject* also) {
    std::vector<TextLocalizerMulti*> all;
    if (Scene* scene = w.GetActiveScene())
        for (GameObject* root : scene->GetRootGameObjects())
            root->GetComponentsInChildren<TextLocalizerMulti>(all, true);
    if (also) also->GetComponentsInChildren<TextLocalizerMulti>(all, true);
    for (TextLocalizerMulti* t : all) t->ChangeLocalizedText(idx);
}

// ---- images

void ImageLocalizerMulti::Awake() {
    if (!imageUI) imageUI = gameObject().GetComponent<RawImage>();
}

void ImageLocalizerMulti::Start() {
    ChangeLocalizedImage(GetIndexBySystemLanguage());
}

// Unlike the text version this does no lookup of its own: with nothing wired, a call before Awake
// has no effect.
void ImageLocalizerMulti::ChangeLocalizedImage(int idx) {
    if (!imageUI) return;
    const auto* picture = At(sprits, idx);
    if (!picture || !*picture) return;
    imageUI->texture = *picture;
    if (useNativeSize) {
        if (auto* rt = imageUI->gameObject().GetComponent<RectTransform>()) {
            // The element's own size becomes the picture's, whatever its anchors.
            RectF r = rt->LocalRect();
            // The difference is added because sizeDelta is relative to the span of the anchors. A
            // rect 300 wide with sizeDelta.x of -20 and a picture 200 wide gets -120, which makes
            // it 200 wide.
            rt->sizeDelta.x += static_cast<float>((*picture)->width) - r.w;
            rt->sizeDelta.y += static_cast<float>((*picture)->height) - r.h;
        }
    }
    // Reached only after a picture was set, so a language without one keeps its x scale too.
    if (useScalingX)
        if (const float* sx = At(scaleXs, idx)) imageUI->transform().localScale.x = *sx;
}

// ---- objects

void OnOffByLangMulti::Start() {
    ChangeOnOff(GetIndexBySystemLanguage());
}

void OnOffByLangMulti::ChangeOnOff(int idx) {
    // An index outside the list leaves the objects as they are instead of hiding them all.
    if (idx < 0 || static_cast<std::size_t>(idx) >= targetObjects.size()) return;
    for (std::size_t i = 0; i < targetObjects.size(); ++i)
        if (targetObjects[i]) targetObjects[i]->SetActive(i == static_cast<std::size_t>(idx));
}
