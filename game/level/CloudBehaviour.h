#pragma once
// A cloud that swaps a racer's climb and dive for a while.
#include "engine/core/Component.h"

namespace updraft::game {

class CloudBehaviour : public Component {
  UPDRAFT_COMPONENT(CloudBehaviour)
};

}  // namespace updraft::game
