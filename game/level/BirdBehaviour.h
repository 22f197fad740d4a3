#pragma once
// A bird that waits on a racing line until the racer of that line flies
// into it, then chases that racer and strikes it; a strike on the user's
// racer smears the screen for a while.
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/level/ObstacleBehaviour.h"

namespace updraft {
class Collider;
class GameObject;
}  // namespace updraft

namespace updraft::game {

class BirdBehaviour : public ObstacleBehaviour {
  UPDRAFT_COMPONENT(BirdBehaviour)

 public:
  // Authored.
  Ref<GameObject> idleBird;    // shown while it waits
  Ref<GameObject> followBird;  // shown while it chases
  Ref<Collider> trigger;       // its object is active only while the bird waits
  float speed = 3.0f;          // rate at which it closes in, per second
  float effectDistance = 0.2f; // metres from the racer at which it strikes

  // State.
  Ref<CharacterBehaviour> target;
  Vec3 offset{0.0f};  // the bird's position minus the racer's

  void Initialize() override;
  void TouchTarget(CharacterBehaviour& character) override;
  void SetBehaviour(bool state);
  void ApplyEffect();

  void Visit(FieldVisitor& v) override;
  void Update() override;
};

}  // namespace updraft::game
