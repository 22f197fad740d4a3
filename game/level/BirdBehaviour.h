#pragma once
// A bird that chases the racer of its line.
#include "engine/core/Component.h"

namespace updraft::game {

class BirdBehaviour : public Component {
  UPDRAFT_COMPONENT(BirdBehaviour)
};

}  // namespace updraft::game
