#pragma once
// The take-off ground at the start of a level.
#include "engine/core/Component.h"

namespace updraft::game {

class LeapPlainBehaviour : public Component {
  UPDRAFT_COMPONENT(LeapPlainBehaviour)
};

}  // namespace updraft::game
