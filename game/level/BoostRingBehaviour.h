#pragma once
// A boost ring hanging on a racing line.
#include "engine/core/Component.h"

namespace updraft::game {

class BoostRingBehaviour : public Component {
  UPDRAFT_COMPONENT(BoostRingBehaviour)
};

}  // namespace updraft::game
