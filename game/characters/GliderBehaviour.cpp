/*
 * Switches a glider between riding on its racer, held by two constraints with its body and
 * collider off, and falling free under gravity. SetBehaviourActive makes the switch both ways:
 * Initialize starts the ride, Detach ends it. In a run that draws nothing the constraints pose on
 * demand, so Detach and SetMesh go through Posed before relying on where the glider is.
 */
#include "game/characters/GliderBehaviour.h"

#include "engine/anim/Constraints.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/StaticState.h"

namespace updraft::game {

GliderBehaviour::EffectSource GliderBehaviour::changeGliderParticle = nullptr;
namespace {
StaticReset reset_([] { GliderBehaviour::changeGliderParticle = nullptr; });
}  // namespace

void GliderBehaviour::Visit(FieldVisitor& v) {
  Field(v, "positionConstraint", positionConstraint);
  Field(v, "rotationConstraint", rotationConstraint);
  Field(v, "body", body);
  Field(v, "col", col);
  Field(v, "mesh", mesh);
  Field(v, "trails", trails);
  Field(v, "trailBaseDistance", trailBaseDistance);
  Field(v, "tumbleSpeed", tumbleSpeed);
}

void GliderBehaviour::Initialize() { SetBehaviourActive(true); }

void GliderBehaviour::FollowDrawing() {
  const bool onDemand = !RenderSystem::effectsStepped();
  if (auto* c = positionConstraint.get()) c->SetPoseOnDemand(onDemand);
  if (auto* c = rotationConstraint.get()) c->SetPoseOnDemand(onDemand);
}

void GliderBehaviour::LateUpdate() { FollowDrawing(); }

// Both constraints are brought up to date before the transform is handed out; on demand, it may
// lag behind the racer.
Transform& GliderBehaviour::Posed() {
  if (auto* c = positionConstraint.get()) c->SyncPose();
  if (auto* c = rotationConstraint.get()) c->SyncPose();
  return transform();
}

void GliderBehaviour::SetBehaviourActive(bool state) {
  FollowDrawing();
  if (auto* c = positionConstraint.get()) c->SetConstraintActive(state);
  if (auto* c = rotationConstraint.get()) c->SetConstraintActive(state);
  if (auto* rb = body.get()) {
    rb->SetUseGravity(!state);
    rb->SetKinematic(state);
    // Riding on the racer it has no collider on and nothing to meet: out of
    // the physics world, it costs the step nothing. It joins when torn off.
    rb->SetEnabled(!state);
  }
  if (auto* c = col.get()) c->SetEnabled(!state);
}

void GliderBehaviour::Detach(Vec3 velocity) {
  // Posed while the constraints are still active, so the fall starts from where the glider rode.
  Posed().SetParent(nullptr, true);
  SetBehaviourActive(false);
  Rigidbody* rb = body.get();
  if (!rb) return;
  // Set only after the body has become dynamic. The vertical part is dropped: (12, -5, 0) becomes
  // (12, 0, 0), and gravity alone starts the fall.
  rb->SetVelocity(Vec3(velocity.x, 0.0f, velocity.z));
  // A little pitch over the racer's right so it tumbles rather than sails on.
  if (tumbleSpeed != 0.0f) rb->SetAngularVelocity(transform().right() * tumbleSpeed);
}

void GliderBehaviour::UpdateSpeed(float speed) {
  if (speed <= 0.0f) return;
  // Keeps the trail equally long at any speed: a base distance of 10 lasts 0.5 s at speed 20 and
  // 0.25 s at 40. Zero or negative speed returned above, leaving the last lifetime.
  const float lifetime = trailBaseDistance / speed;
  for (const Ref<TrailRenderer>& trail : trails)
    if (auto* t = trail.get()) t->time = lifetime;
}

void GliderBehaviour::SetMesh(const GameObject* model, bool changeGlider) {
  Posed();  // the new model's collider joins where the glider is
  Scene& scene = gameObject().scene();
  if (GameObject* current = mesh.get(); current && model) {
    // Read before the old model is destroyed, then passed to the new collider, so a swap in
    // mid-ride doesn't switch a collider on.
    const bool colliderOn = col && col->enabled();
    Transform* parent = current->transform().parent();
    scene.Destroy(current);
    GameObject* copy = scene.Instantiate(*model, parent);
    copy->transform().SetLocalPosition(Vec3(0.0f));
    copy->transform().SetLocalRotation(Quat(1, 0, 0, 0));
    copy->transform().SetLocalScale(Vec3(1.0f));
    mesh = copy;
    col = copy->GetComponent<Collider>();
    if (auto* c = col.get()) c->SetEnabled(colliderOn);
  }
  if (!changeGlider) return;
  const GameObject* effect = changeGliderParticle ? changeGliderParticle() : nullptr;
  if (effect) {
    // Without a parent, as after Detach, the effect starts at the glider itself.
    const Transform* at = transform().parent() ? transform().parent() : &transform();
    scene.Instantiate(*effect, at->position(), effect->transform().rotation(), nullptr);
  }
}

}  // namespace updraft::game
