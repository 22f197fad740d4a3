#pragma once
// The racer's body as a ragdoll. Sits at the root of the body's bone
// hierarchy; every bone with a rigid body is a ragdoll bone unless its name
// holds one of boneExceptions. Bones follow the animation (kinematic, no
// colliders, no joints) while the racer races and fall free (dynamic,
// colliding, jointed around the pose they then have) after a crash.
// bodyHips is the point the camera and flying coins follow.
//
// In a run that draws nothing the body's animator poses on demand: its only
// readers then are the hips (Hips() poses them) and the bones set free.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace updraft {
class Animator;
class Rigidbody;
class Transform;
}  // namespace updraft

namespace updraft::game {

class CharacterRagdoll : public Component {
  UPDRAFT_COMPONENT(CharacterRagdoll)

 public:
  // Authored.
  Ref<Transform> bodyHips;                // the hips bone; the racer itself until a body is authored
  std::vector<std::string> boneExceptions;  // name fragments of bones kept out of the ragdoll
  // A fallen body whose centre of mass has moved slower than settleSpeed
  // (m/s) for settleTime seconds is frozen where it lies and leaves the
  // physics world: a heap of jointed bones otherwise keeps trembling against
  // its limits and contacts.
  float settleSpeed = 0.0f;
  float settleTime = 0.5f;
  // Seconds after a crash by which the body is frozen wherever it is (0:
  // never): one that fell into the water or off the world sinks out of sight
  // and costs nothing more.
  float restAfter = 0.0f;

  // Collected on creation, depth first.
  std::vector<Ref<Rigidbody>> bodys;
  // Not authored: set on a copy before it wakes by whoever makes a racer and
  // initialises it at once (the race set-up). The bones then start animated,
  // as the racer's initialisation would leave them, instead of joining the
  // physics world free only to leave it again in the same call.
  bool startAnimated = false;

  // true frees the bones, false makes them follow the animation.
  void SetRagdoll(bool state);
  bool IsRagdoll() const { return ragdoll_; }
  // Every free bone takes on `velocity`: a crashed body flies on from where
  // the racer was stopped.
  void Launch(Vec3 velocity);
  // Makes every body below root kinematic and collects those ValidateBone keeps.
  void SearchBody(Transform& root);
  bool ValidateBone(std::string_view name) const;
  // The hips, or the racer's own transform when none is authored; posed.
  Transform& Hips() const;

  bool IsSettled() const { return settled_; }

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;

 private:
  Vec3 CentreOfMassVelocity() const;
  Ref<Animator> animator_;  // the body's, next to it
  bool ragdoll_ = true;
  void Freeze();
  bool settled_ = false;
  float stillFor_ = 0.0f;
  float freedAt_ = 0.0f;
};

}  // namespace updraft::game
