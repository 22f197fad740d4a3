#pragma once
// The background ring around the level.
#include "engine/core/Component.h"

namespace updraft::game {

class BackgroundBehaviour : public Component {
  UPDRAFT_COMPONENT(BackgroundBehaviour)

 public:
  // Lays the background out for the level just built.
  virtual void Bake() {}
};

}  // namespace updraft::game
