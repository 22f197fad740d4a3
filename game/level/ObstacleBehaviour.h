#pragma once
// Something on a racing line that acts on the racer of that line only: the
// first time that racer flies into its trigger it is touched. Birds and
// clouds derive from it. Racers of other lines pass through unharmed.
#include <cstdint>

#include "engine/core/Component.h"

namespace updraft::game {

class CharacterBehaviour;

class ObstacleBehaviour : public Component {
 public:
  bool searchingTarget = true;
  // Index in the race's list of players of the racer it acts on (0: the
  // user's). The level constructor writes the line the node stands on.
  int32_t lineIndex = 0;

  bool IsUserEffect() const { return lineIndex == 0; }

  virtual void Initialize() { searchingTarget = true; }
  virtual void TouchTarget(CharacterBehaviour& character) {}
  // Removes the obstacle.
  virtual void Destroy();

  void OnEnable() override { Initialize(); }
  void OnTriggerEnter(Collider& other) override;
  // The trigger may sit on a child object (so that it can be switched off
  // alone); the child's relay passes its contacts here.
  void OnChildTriggerEnter(Collider& other) { OnTriggerEnter(other); }

  void Visit(FieldVisitor& v) override;
};

// Passes the trigger contacts of a child object to the obstacle above it.
class ObstacleTrigger : public Component {
  UPDRAFT_COMPONENT(ObstacleTrigger)

 public:
  void OnTriggerEnter(Collider& other) override;
};

}  // namespace updraft::game
