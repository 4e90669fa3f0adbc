/*
 * Converts between a model's look and its entry text, and puts such an entry on a model. Both
 * directions walk the parts in the order GetMaterialControllers returns, so a triple belongs to a
 * part only by its position; reordering the parts of a model would move saved colours to other
 * parts. Textures are switched by messages broadcast to the model, while colours are set on each
 * part directly.
 */
#include "game/characters/CharacterAppearance.h"

#include <charconv>

#include "engine/GameObject.h"
#include "game/characters/MaterialController.h"
#include "game/profile/DataManager.h"
#include "game/profile/ProfileCodec.h"

namespace appearance {

namespace {

// The whole text must be one number from 0 to 1: "0.5" passes, while "0.5x", "1.2", "1e-1" and an
// empty text fail. The output may already be written on failure, so callers must drop it.
bool ParseChannel(std::string_view text, float& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::fixed);
    return ec == std::errc() && ptr == end && out >= 0 && out <= 1;
}

}  // namespace

std::vector<MaterialController*> GetMaterialControllers(engine::GameObject& model) {
    std::vector<MaterialController*> out;
    model.GetComponentsInChildren(out, true);
    return out;
}

bool IsTextureChoice(const std::vector<MaterialController*>& parts) {
    return parts.size() == 1 && parts[0]->type == "All";
}

std::optional<engine::Color> ParseTriple(std::string_view triple) {
    const auto ch = profile::Split(triple, ',');
    if (ch.size() != 3) return std::nullopt;
    engine::Color c{0, 0, 0, 1};
    if (!ParseChannel(ch[0], c.r) || !ParseChannel(ch[1], c.g) || !ParseChannel(ch[2], c.b))
        return std::nullopt;
    return c;
}

std::string FormatTriple(engine::Color c) {
    return profile::FormatChannel(c.r) + "," + profile::FormatChannel(c.g) + "," +
           profile::FormatChannel(c.b);
}

void ApplyEntry(engine::GameObject& model, std::string_view entry) {
    const auto parts = GetMaterialControllers(model);
    if (IsTextureChoice(parts)) {
        int n = -1;
        if (!profile::ParseInt(entry, n)) return;
        if (n == 1) model.BroadcastMessage("SetOtherTexture");
        if (n == 0) model.BroadcastMessage("SetNormalTexture");
        return;
    }
    model.BroadcastMessage("SetOtherTexture");
    const auto triples = profile::Split(entry, '/');
    for (std::size_t k = 0; k < parts.size() && k < triples.size(); ++k)
        if (auto c = ParseTriple(triples[k])) parts[k]->SetMaterialColor(c->r, c->g, c->b, 1);
}

std::string MakeEntry(engine::GameObject& model) {
    const auto parts = GetMaterialControllers(model);
    if (IsTextureChoice(parts)) return std::to_string(parts[0]->GetTextureNum());
    std::vector<std::string> triples;
    // Alpha is left out of the text; ApplyEntry sets it to 1 when the entry is read back.
    for (MaterialController* mc : parts) triples.push_back(FormatTriple(mc->GetMaterial().color()));
    return profile::Join(triples, '/');
}

void ApplyStoredAppearance(engine::GameObject& model, int character, const DataManager& dm) {
    if (character <= 7) {
        model.BroadcastMessage("SetNormalTexture");
        return;
    }
    ApplyEntry(model, dm.GetColorDataString(character));
}

void SetCharacterColorAndTexture(engine::GameObject& model, int character) {
    // Without a DataManager the model still gets the texture of its version, and only the stored
    // look is skipped.
    model.BroadcastMessage(character > 7 ? "SetOtherTexture" : "SetNormalTexture");
    if (DataManager::Instance) ApplyStoredAppearance(model, character, *DataManager::Instance);
}

}  // namespace appearance
