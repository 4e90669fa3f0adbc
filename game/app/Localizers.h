#pragma once
// The three localisation components of laid-out elements. Each picks its variant by the
// profile's language index (0 English, 1 Japanese) once, when its screen starts; the settings
// screen asks the text localisers to switch again when the player changes the language. Every
// per-language list may be missing or shorter than two entries: a missing entry changes nothing.
//
// In a scene builder, `LocalizeText(text, "日本語", "English")` is all a text needs.
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {
class Text;
class RawImage;
struct RgbaImage;
class World;
}  // namespace engine

// The language index of the profile (English when there is no profile yet).
int LanguageIndex();

class TextLocalizerMulti : public engine::Behaviour {
  public:
    engine::Text* txt = nullptr;  // found on the same object when not wired
    std::vector<std::string> localizedStrings{"", ""};
    // The engine draws with one family; a font is its face, "Bold" or "Regular".
    std::vector<std::string> localizedFonts;
    std::vector<int> localizedFontSizes;
    std::vector<float> localizedLineSpacings;

    void ChangeLocalizedText(int idx);
    // The profile's SelectedLanguage (not the system's, whatever the name says).
    int GetIndexBySystemLanguage() const { return LanguageIndex(); }
    void TestChangeEnglish() { ChangeLocalizedText(0); }
    void TestChangeJapanese() { ChangeLocalizedText(1); }

  protected:
    void Awake() override;
    void Start() override;
};

class ImageLocalizerMulti : public engine::Behaviour {
  public:
    engine::RawImage* imageUI = nullptr;  // found on the same object when not wired
    std::vector<std::shared_ptr<const engine::RgbaImage>> sprits;
    bool useNativeSize = true;
    bool useScalingX = false;
    std::vector<float> scaleXs;

    void ChangeLocalizedImage(int idx);
    int GetIndexBySystemLanguage() const { return LanguageIndex(); }
    void TestChangeEnglish() { ChangeLocalizedImage(0); }
    void TestChangeJapanese() { ChangeLocalizedImage(1); }

  protected:
    void Awake() override;
    void Start() override;
};

class OnOffByLangMulti : public engine::Behaviour {
  public:
    std::vector<engine::GameObject*> targetObjects;

    void ChangeOnOff(int idx);
    int GetIndexBySystemLanguage() const { return LanguageIndex(); }
    void TestChangeEnglish() { ChangeOnOff(0); }
    void TestChangeJapanese() { ChangeOnOff(1); }

  protected:
    void Start() override;
};

// Gives a scene's text its two literals and shows the one of the current language at once.
TextLocalizerMulti* LocalizeText(engine::Text* text, const std::string& japanese,
                                 const std::string& english);
// Every text localiser under the root objects of the active scene (inactive ones included) and
// under `also` (the application manager's object), switched to `idx`.
void ChangeAllLocalizedTexts(engine::World& w, int idx, engine::GameObject* also = nullptr);
