#pragma once
// A perspective camera: +Z forward, +Y up, vertical field of view in degrees. Of the enabled
// cameras the one with the highest depth draws, so a scene switches views by enabling another.
// It also holds what the frame shows behind the geometry (sky gradient) and the distance fog.
#include <memory>

#include "engine/Behaviour.h"
#include "engine/Math.h"

namespace engine {

class Render3D;

class Camera : public Behaviour {
  public:
    Camera();
    ~Camera() override;

    float fieldOfView = 50;  // vertical, degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 600;
    float depth = 0;
    // On a target narrower than this aspect (width ÷ height) the camera keeps the horizontal view
    // it has at this aspect and sees more above and below instead; 0: the vertical view is fixed.
    float minAspect = 0;

    // Sky: the frame is cleared to skyTop and shaded down to skyHorizon at the horizon line.
    bool drawSky = true;
    Color skyTop{0.30f, 0.55f, 0.92f, 1};
    Color skyHorizon{0.78f, 0.88f, 0.98f, 1};
    Color belowHorizon{0.42f, 0.66f, 0.34f, 1};
    // Fog: colours fade towards fogColor between fogStart and fogEnd (metres from the camera).
    bool fog = true;
    Color fogColor{0.78f, 0.86f, 0.95f, 1};
    float fogStart = 60;
    float fogEnd = 420;
    float fogMax = 0.85f;

    // Camera-space point (x right, y up, z forward) of a world point.
    Vec3 WorldToCameraPoint(Vec3 world) const;
    // Pixel position (x, y) and depth (z) of a world point on a target of `screenSize`; false
    // when the point is behind the near plane.
    bool WorldToScreenPoint(Vec3 world, Vec2 screenSize, Vec3& out) const;
    // Focal length in pixels for a target of the given height.
    float FocalLength(float screenHeight) const;
    // Focal length in pixels for a target of the given size (minAspect applied).
    float FocalLength(Vec2 screenSize) const;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    std::shared_ptr<Render3D> pass_;
};

// The camera that draws the world now (highest depth among the enabled ones), or none.
Camera* MainCamera(World& w);

}  // namespace engine
