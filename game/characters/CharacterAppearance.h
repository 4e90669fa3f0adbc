#pragma once
// The one rule by which every scene puts the stored appearance on a freshly made runner model,
// and the appearance entry text of a model's current look. An entry is either a texture number
// (a model whose only part is "All") or one "r,g,b" triple per part in part order, triples
// joined by "/", each channel with three decimals.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {
class GameObject;
}
class DataManager;
class MaterialController;

namespace appearance {

// The model's parts in part order: its hierarchy walked depth-first, a parent before its
// children, children in order.
std::vector<MaterialController*> GetMaterialControllers(engine::GameObject& model);
// A model with exactly one part, of type "All": the player chooses between its two textures.
bool IsTextureChoice(const std::vector<MaterialController*>& parts);

// One colour triple "r,g,b" (each 0..1); nothing when it is not three numbers.
std::optional<engine::Color> ParseTriple(std::string_view triple);
std::string FormatTriple(engine::Color c);

// Puts an entry on a model (for characters 8 to 15). Texture choice: 1 the other texture, 0 the
// normal one, anything else changes nothing. Colours: the other texture, then each part whose
// triple reads gets that colour with alpha 1; a part whose triple is missing or unreadable keeps
// its colour.
void ApplyEntry(engine::GameObject& model, std::string_view entry);
// The entry of the model's current look: its texture number, or its parts' colours.
std::string MakeEntry(engine::GameObject& model);

// The stored appearance of character n on a model just made for it: characters 0 to 7 take
// their normal texture in white; 8 to 15 their entry from the profile.
void ApplyStoredAppearance(engine::GameObject& model, int character, const DataManager& dm);
// What the title and training scenes run on the model they made: first the texture of the
// version ("SetOtherTexture" above 7, else "SetNormalTexture"), then the stored appearance.
void SetCharacterColorAndTexture(engine::GameObject& model, int character);

}  // namespace appearance
