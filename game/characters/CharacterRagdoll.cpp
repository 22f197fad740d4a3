#include "game/characters/CharacterRagdoll.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/RenderSystem.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void CharacterRagdoll::Visit(FieldVisitor& v) {
  Field(v, "bodyHips", bodyHips);
  Field(v, "boneExceptions", boneExceptions);
  Field(v, "settleSpeed", settleSpeed);
  Field(v, "settleTime", settleTime);
  Field(v, "restAfter", restAfter);
}

void CharacterRagdoll::Awake() {
  animator_ = GetComponent<Animator>();
  // A body with no hips authored is followed at the racer itself.
  if (!bodyHips) bodyHips = &Hips();
  bodys.clear();
  SearchBody(transform());
  // Free right after creation, unless the copy is a racer about to be
  // initialised (startAnimated): its bones, not awake yet, then wake
  // switched off and never enter the physics world.
  SetRagdoll(!startAnimated);
}

Transform& CharacterRagdoll::Hips() const {
  if (Transform* hips = bodyHips.get()) {
    Animator::SyncPoseOf(*hips);
    return *hips;
  }
  if (auto* racer = GetComponentInParent<CharacterBehaviour>()) return racer->transform();
  return transform();
}

bool CharacterRagdoll::ValidateBone(std::string_view name) const {
  for (const std::string& fragment : boneExceptions)
    if (name.find(fragment) != std::string_view::npos) return false;
  return true;
}

void CharacterRagdoll::SearchBody(Transform& root) {
  if (auto* rb = root.gameObject().GetComponent<Rigidbody>()) {
    rb->SetKinematic(true);
    if (ValidateBone(root.gameObject().name)) bodys.emplace_back(rb);
  }
  for (Transform* child : root.children()) SearchBody(*child);
}

void CharacterRagdoll::SetRagdoll(bool state) {
  // Bones set free start from the pose they have now.
  if (Animator* a = animator_.get()) a->SyncPose();
  ragdoll_ = state;
  settled_ = false;
  stillFor_ = 0.0f;
  freedAt_ = Time::time();
  for (const Ref<Rigidbody>& ref : bodys) {
    Rigidbody* rb = ref.get();
    if (!rb) continue;
    rb->SetKinematic(!state);
    // An animated bone needs no body in the world: out of it, it costs the
    // physics step nothing while the racer races.
    rb->SetEnabled(state);
    if (auto* col = rb->gameObject().GetComponent<Collider>()) col->SetEnabled(state);
    // Joints are built afresh each time the body is freed, around the pose
    // it has then: a freed body starts inside its limits and never snaps.
    if (auto* joint = rb->gameObject().GetComponent<Joint>()) joint->SetEnabled(state);
  }
}

}  // namespace updraft::game

namespace updraft::game {

void CharacterRagdoll::Launch(Vec3 velocity) {
  if (!ragdoll_) return;
  for (const Ref<Rigidbody>& ref : bodys)
    if (Rigidbody* rb = ref.get()) rb->SetVelocity(velocity);
}

}  // namespace updraft::game

namespace updraft::game {

Vec3 CharacterRagdoll::CentreOfMassVelocity() const {
  Vec3 momentum(0.0f);
  float mass = 0.0f;
  for (const Ref<Rigidbody>& ref : bodys) {
    if (const Rigidbody* rb = ref.get()) {
      momentum += rb->velocity() * rb->mass();
      mass += rb->mass();
    }
  }
  return mass > 0.0f ? momentum / mass : Vec3(0.0f);
}

void CharacterRagdoll::Update() {
  // Nobody sees the bones of a run that draws nothing: the animation then
  // poses them only when the hips are asked for or the body falls free.
  if (Animator* a = animator_.get()) a->SetPoseOnDemand(!ragdoll_ && !RenderSystem::effectsStepped());
  if (!ragdoll_ || settled_ || bodys.empty()) return;
  if (restAfter > 0.0f && Time::time() - freedAt_ >= restAfter) {
    Freeze();
    return;
  }
  if (settleSpeed <= 0.0f) return;
  const Vec3 v = CentreOfMassVelocity();
  stillFor_ = glm::dot(v, v) < settleSpeed * settleSpeed ? stillFor_ + Time::deltaTime() : 0.0f;
  if (stillFor_ >= settleTime) Freeze();
}

void CharacterRagdoll::Freeze() {
  // Frozen where it lies, out of the physics world: the race is over for
  // this body, and a still heap needs no solving.
  settled_ = true;
  for (const Ref<Rigidbody>& ref : bodys) {
    Rigidbody* rb = ref.get();
    if (!rb) continue;
    rb->SetKinematic(true);
    rb->SetEnabled(false);
    if (auto* col = rb->gameObject().GetComponent<Collider>()) col->SetEnabled(false);
    if (auto* joint = rb->gameObject().GetComponent<Joint>()) joint->SetEnabled(false);
  }
}

}  // namespace updraft::game
