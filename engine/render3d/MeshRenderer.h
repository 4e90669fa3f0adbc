#pragma once
// Draws a mesh at its object's transform. Meshes are shared: many renderers may show one mesh.
#include <memory>

#include "engine/Behaviour.h"
#include "engine/render3d/Mesh.h"

namespace engine {

class Render3D;

// Sorting layers: lower layers are drawn first whatever their depth.
// Ground (grass), Surface (track on the grass), Marking (lines on the track), Shadow (blobs over
// the lines), then standing objects sorted by depth, then overlays.
enum class SortLayer : int {
    Ground = -4,
    Surface = -3,
    Marking = -2,
    Shadow = -1,
    Default = 0,
    Overlay = 1
};

class MeshRenderer : public Behaviour {
  public:
    MeshRenderer();
    ~MeshRenderer() override;

    std::shared_ptr<Mesh> mesh;
    // A simpler mesh drawn instead when the mesh's bounds centre is farther than farDistance
    // from the camera (distant crowds); none by default.
    std::shared_ptr<Mesh> farMesh;
    float farDistance = 0;
    SortLayer layer = SortLayer::Default;
    // Unlit meshes keep their colours (shadows, sky props); lit ones are flat-shaded.
    bool unlit = false;
    // Fog applies unless switched off (near decals that should keep their colour).
    bool receiveFog = true;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::shared_ptr<Render3D> pass_;
};

// A directional light along its object's forward (+Z). Several add up.
class Light : public Behaviour {
  public:
    Light();
    ~Light() override;
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 0.75f;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::shared_ptr<Render3D> pass_;
};

}  // namespace engine
