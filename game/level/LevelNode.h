#pragma once
// An authored stretch of a racing line: its content, and the points that receive boost rings.
#include "engine/core/Component.h"

namespace updraft::game {

class LevelNode : public Component {
  UPDRAFT_COMPONENT(LevelNode)
};

}  // namespace updraft::game
