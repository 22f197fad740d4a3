#pragma once
// The floor under the level: ground tiles, scattered props and clouds.
#include "engine/core/Component.h"

namespace updraft::game {

class FloorBehaviour : public Component {
  UPDRAFT_COMPONENT(FloorBehaviour)

 public:
  // Sizes and dresses the floor for the level just built.
  virtual void Bake() {}
};

}  // namespace updraft::game
