// The racer's rigid body per state: free and collider-less on the ground,
// weightless and upright with its collider in the air, kinematic once the
// race is over for it.
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void CharacterBehaviour::SetPhysics(CharacterState state) {
  Rigidbody* rb = body.get();
  if (!rb) return;
  Collider* col = bodyCollider.get();
  switch (state) {
    case CharacterState::Idle:
    case CharacterState::Running:
    case CharacterState::TakeOff:
      rb->SetKinematic(false);
      if (col) col->SetEnabled(false);
      break;
    case CharacterState::Flying:
    case CharacterState::Landing:
      rb->SetUseGravity(false);
      rb->SetKinematic(false);
      rb->SetFreezeRotation(true);
      if (col) col->SetEnabled(true);
      break;
    case CharacterState::Die:
    case CharacterState::Celebration:
      rb->SetKinematic(true);
      if (col) col->SetEnabled(false);
      break;
  }
}

void CharacterBehaviour::ApplyBodyVelocity() {
  if (auto* rb = body.get()) rb->SetVelocity(velocity);
}

void CharacterBehaviour::SetBodyKinematic(bool kinematic) {
  if (auto* rb = body.get()) rb->SetKinematic(kinematic);
}

}  // namespace updraft::game
