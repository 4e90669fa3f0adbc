#pragma once
// "TitleScene": the hub's stage in 3D (the runner on a small round stage under the sky) with the
// hub's panels over it; TitleController runs it.
namespace engine {
class World;
}

void RegisterTitleScene(engine::World& w);
