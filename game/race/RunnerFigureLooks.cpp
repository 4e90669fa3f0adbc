// The eight runner models: each one's standard colours, hair and proportions, its appearance
// parts with the regions they cover, and the two textures of every part. The textures are made
// here: a normal texture is clear (the model's own colours show), an other texture is a pattern.
// Colour parts wear light patterns, so the tint the player picks shows true; the whole-outfit
// parts of models 2 to 5 wear patterns in colours of their own.
#include <algorithm>

#include "engine/Animator.h"
#include "engine/World.h"
#include "engine/render3d/Texture.h"
#include "game/characters/MaterialController.h"
#include "game/race/RunnerFigure.h"

using engine::Color;
using engine::Rgb;
namespace texture = engine::texture;

RunnerColors RunnerFigure::CharacterColors(int character) {
    if (character > 7) character -= 8;
    // Eight people that read apart at a glance on a red track: shirt, shorts, skin, hair,
    // shoes, accent, hair style, height and build.
    static const RunnerColors kLooks[8] = {
        {Rgb(232, 58, 52), Rgb(40, 44, 70), Rgb(246, 210, 178), Rgb(48, 32, 26), Rgb(250, 250, 250),
         Rgb(255, 255, 255), HairStyle::Short, 1.0f, 1.0f},
        {Rgb(40, 112, 232), Rgb(245, 245, 245), Rgb(236, 196, 160), Rgb(250, 214, 90),
         Rgb(255, 140, 30), Rgb(255, 214, 40), HairStyle::Ponytail, 0.95f, 0.9f},
        {Rgb(46, 180, 90), Rgb(30, 60, 40), Rgb(176, 122, 88), Rgb(24, 20, 20), Rgb(30, 30, 34),
         Rgb(255, 240, 80), HairStyle::Cap, 1.04f, 1.14f},
        {Rgb(250, 200, 40), Rgb(200, 40, 60), Rgb(250, 222, 196), Rgb(200, 80, 40),
         Rgb(230, 60, 60), Rgb(40, 40, 50), HairStyle::Bun, 0.93f, 0.95f},
        {Rgb(150, 70, 210), Rgb(30, 30, 36), Rgb(120, 80, 56), Rgb(20, 16, 16), Rgb(255, 220, 60),
         Rgb(230, 230, 255), HairStyle::Spiky, 1.07f, 0.92f},
        {Rgb(250, 130, 180), Rgb(255, 255, 255), Rgb(248, 216, 190), Rgb(90, 50, 30),
         Rgb(250, 110, 160), Rgb(120, 210, 255), HairStyle::Long, 0.97f, 0.88f},
        {Rgb(30, 200, 210), Rgb(20, 70, 120), Rgb(226, 180, 140), Rgb(230, 230, 236),
         Rgb(20, 90, 200), Rgb(255, 255, 255), HairStyle::Short, 1.02f, 1.08f},
        {Rgb(36, 36, 44), Rgb(240, 90, 30), Rgb(240, 204, 170), Rgb(170, 30, 40), Rgb(240, 90, 30),
         Rgb(255, 120, 40), HairStyle::Cap, 1.05f, 1.2f},
    };
    return kLooks[std::clamp(character, 0, 7)];
}

const std::vector<RunnerFigure::PartLayout>& RunnerFigure::ModelParts(int model) {
    using P = RunnerPart;
    static const std::vector<PartLayout> kFive = {{"Hair", {P::Hair}},
                                                  {"Body", {P::Skin}},
                                                  {"Tops", {P::Shirt}},
                                                  {"Bottoms", {P::Shorts}},
                                                  {"Shoes", {P::Shoes}}};
    static const std::vector<PartLayout> kOutfit = {
        {"All", {P::Shirt, P::Shorts, P::Accent, P::Shoes}}};
    static const std::vector<PartLayout> kFour = {{"Hair", {P::Hair}},
                                                  {"Tops", {P::Shirt, P::Accent}},
                                                  {"Bottoms", {P::Shorts}},
                                                  {"Shoes", {P::Shoes}}};
    // A one-piece suit that is the model's only part.
    static const std::vector<PartLayout> kSuit = {{"Body", {P::Shirt, P::Shorts, P::Accent}}};
    switch (std::clamp(model, 0, 7)) {
        case 0:
        case 1:
            return kFive;
        case 6:
            return kFour;
        case 7:
            return kSuit;
        default:
            return kOutfit;
    }
}

namespace {

const Color kLight = Rgb(255, 255, 255);
const Color kMid = Rgb(150, 150, 160);

// The other texture of a colour part: light patterns that take the player's tint.
std::shared_ptr<const engine::Texture> ColourPartTexture(const std::string& type, int model) {
    if (type == "Hair") return texture::Stripes(kLight, Rgb(200, 200, 206), 3, true);  // streaks
    // Skin: a warm tone that a white tint leaves natural.
    if (type == "Body") return texture::Gradient(Rgb(236, 196, 166), Rgb(250, 216, 190));
    if (type == "Tops") return texture::Stripes(kLight, kMid, 1);  // broad hoops
    if (type == "Bottoms") return texture::Dots(kLight, kMid, 3);
    if (type == "Shoes") return texture::Checks(kLight, kMid, 2);
    (void)model;
    return texture::Zigzag(kLight, kMid, 2);  // the one-piece suit
}

// The other texture of the whole-outfit models 2 to 5.
std::shared_ptr<const engine::Texture> OutfitTexture(int model) {
    switch (model) {
        case 2:  // camouflage checks
            return texture::Checks(Rgb(70, 96, 48), Rgb(150, 160, 90), 3);
        case 3:  // red polka dots on white
            return texture::Dots(Rgb(250, 250, 246), Rgb(220, 36, 48), 3);
        case 4:  // tiger bands
            return texture::Stripes(Rgb(250, 150, 30), Rgb(24, 20, 24), 3);
        default:  // a sunset gradient
            return texture::Gradient(Rgb(90, 60, 200), Rgb(255, 170, 80), 10);
    }
}

}  // namespace

RunnerFigure* RunnerFigure::Create(engine::World& w, int character, std::string name,
                                   engine::GameObject* parent) {
    const int model = character > 7 ? character - 8 : character;
    engine::World::BuildScope scope(w);
    engine::GameObject* go = w.CreateObject(std::move(name), parent);
    auto* anim = go->AddComponent<engine::Animator>();
    auto* fig = go->AddComponent<RunnerFigure>();
    fig->animator = anim;
    const RunnerColors look = CharacterColors(model);
    fig->SetColors(look);
    go->transform().localScale = {look.build, look.height, look.build};
    static const auto clear = texture::Solid(Color::Clear());
    for (const PartLayout& layout : ModelParts(model)) {
        engine::GameObject* partObject = w.CreateObject(std::string("Part") + layout.type, go);
        auto* mc = partObject->AddComponent<MaterialController>();
        mc->type = layout.type;
        mc->textureNormal = clear;
        mc->textureOther =
            mc->type == "All" ? OutfitTexture(model) : ColourPartTexture(mc->type, model);
        mc->material->SetMainTexture(mc->textureNormal);
        fig->AddAppearancePart(mc->material, layout.regions);
    }
    return fig;
}
