#pragma once
// A cloud on a racing line: the racer of that line that flies into it has
// its climb and dive swapped for a while. A second cloud on the same line
// restarts the spell rather than lengthening it.
#include <string>

#include "engine/core/Ref.h"
#include "game/level/ObstacleBehaviour.h"

namespace updraft {
class Collider;
}

namespace updraft::game {

class CloudBehaviour : public ObstacleBehaviour {
  UPDRAFT_COMPONENT(CloudBehaviour)

 public:
  // Authored.
  Ref<Collider> trigger;  // its object is active only while the cloud waits

  // The timed-callback key of a line's spell.
  static std::string InverseControllerKey(int32_t lineIndex);

  void Initialize() override;
  void TouchTarget(CharacterBehaviour& character) override;
  void SetBehaviour(bool state);

  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft::game
