#pragma once
// The racer's body as a ragdoll: animated while racing, free after a crash.
#include "engine/core/Component.h"

namespace updraft::game {

class CharacterRagdoll : public Component {
  UPDRAFT_COMPONENT(CharacterRagdoll)

 public:
  // true frees the bones, false makes them follow the animation.
  void SetRagdoll(bool state) { ragdoll_ = state; }
  bool IsRagdoll() const { return ragdoll_; }

 private:
  bool ragdoll_ = true;
};

}  // namespace updraft::game
