#pragma once
// One recolourable part of a runner model ("Hair", "Body", "Tops", "Bottoms", "Shoes", or "All"
// for a model whose whole outfit is one part). It holds the part's two textures and its own
// material, which the model's figure paints with; the messages "SetOtherTexture" and
// "SetNormalTexture" sent to the model reach every part.
#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "engine/render3d/Texture.h"

class MaterialController : public engine::Behaviour {
  public:
    // Layout values.
    std::string type;
    std::shared_ptr<const engine::Texture> textureNormal;
    std::shared_ptr<const engine::Texture> textureOther;
    // The part's own material, shared with the figure that draws it.
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>();
    int textureNum = 0;

    void SetOtherTexture();
    void SetNormalTexture();
    void SetMaterialColor(float r, float g, float b, float a);
    void SetMaterialColor(const std::string& matType, float r, float g, float b, float a);
    engine::Material& GetMaterial() { return *material; }
    int GetTextureNum() const { return textureNum; }

    // The message handlers are there from creation, so a model can take its texture while it
    // is still being built.
    MaterialController();
};
