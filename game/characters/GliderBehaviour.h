#pragma once
// The racer's glider: rides on the racer while it flies and is torn off
// when the racer crashes or lands.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace updraft::game {

class GliderBehaviour : public Component {
  UPDRAFT_COMPONENT(GliderBehaviour)

 public:
  // Attaches the glider to its racer.
  void Initialize();
  // Frees the glider from the racer, keeping its place in the world.
  void Detach(Vec3 velocity);
  // The racer's speed, for the wing trails.
  void UpdateSpeed(float speed);
};

}  // namespace updraft::game
