#pragma once
// A coin trailing a boost ring.
#include "engine/core/Component.h"

namespace updraft::game {

class CoinBehaviour : public Component {
  UPDRAFT_COMPONENT(CoinBehaviour)
};

}  // namespace updraft::game
