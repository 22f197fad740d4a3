/*
 * Takes staged pictures one at a time, using the main camera. The pass after LateUpdate picks a
 * shot from the racers' states and aims the camera at it. The hook after rendering then saves that
 * frame and puts everything back. The pending shot and the aimed flag carry the work between the
 * two, and the list of taken names limits each picture to one try a race. A separate pilot wrapper
 * forces the fall that the crash picture needs.
 */
#include "app/window/BodyCloseUps.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderContext.h"
#include "engine/ui/Canvas.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/characters/GliderBehaviour.h"
#include "game/core/GameplayManager.h"

namespace updraft::window {

using game::CharacterBehaviour;
using game::CharacterState;
using game::GameplayManager;

namespace {
CharacterBehaviour* UserRacer() {
  auto user = GameplayManager::UserPlayer();
  return user ? user->character.get() : nullptr;
}
}  // namespace

// Restoring first gives back the camera and screens if the last race ended with a shot still
// aimed.
void BodyCloseUps::BeginRace() {
  Restore();
  taken_.clear();
}

bool BodyCloseUps::Taken(const std::string& name) const {
  return std::find(taken_.begin(), taken_.end(), name) != taken_.end();
}

// There is a single slot, so the first request wins and later ones must ask again on another tick.
// The name counts as taken once queued, not once saved: a shot that loses its subject or fails to
// write is not retried in this race.
void BodyCloseUps::Want(std::string name, Transform& subject, Vec3 look, Vec3 offset, float fieldOfView) {
  if (due_ || Taken(name)) return;
  taken_.push_back(name);
  due_ = std::make_unique<Shot>(Shot{std::move(name), &subject, look, offset, fieldOfView});
}

void BodyCloseUps::AfterLateUpdate(Scene& scene) {
  if (!due_) {
    CharacterBehaviour* user = UserRacer();
    if (!user) return;
    Transform& at = user->transform();
    const float inState = user->BehaviourDeltaTime();
    switch (user->behaviourState) {
      case CharacterState::Running:
        if (inState > 0.8f) Want("6-running", at, Vec3(0, 0.7f, 0), Vec3(2.2f, 0.6f, -2.6f));
        break;
      case CharacterState::Flying:
        if (inState > 2.0f) Want("7-glider", at, Vec3(0.3f, 0.6f, 0), Vec3(-4.6f, 3.2f, -2.4f), 60.0f);
        break;
      case CharacterState::Die:
        if (inState > 0.6f)
          if (auto* body = user->characterBody.get()) Want("11-crash", body->Hips(), Vec3(0.0f), Vec3(-2.2f, 2.2f, -3.2f), 55.0f);
        break;
      case CharacterState::Celebration:
        if (inState > 1.3f) Want("10-celebration", at, Vec3(0, 0.8f, 0), Vec3(3.6f, 0.6f, -1.4f));
        break;
      default: break;
    }
    // The boost flame and the crown on whichever racer shows them.
    for (CharacterBehaviour* racer : scene.FindObjectsOfType<CharacterBehaviour>()) {
      if (racer->behaviourState != CharacterState::Flying) continue;
      Transform& p = racer->transform();
      if (racer->hasBoosting && racer->BoostProgress() > 0.6f) Want("8-boost", p, Vec3(-0.8f, 0.3f, 0), Vec3(-3.0f, 1.7f, -3.0f), 50.0f);
      auto* crown = racer->crown.get();
      if (crown && crown->enabled() && racer->BehaviourDeltaTime() > 3.0f)
        Want("9-crown", crown->transform(), Vec3(0, -0.6f, 0), Vec3(2.4f, 1.2f, -3.6f));
    }
  }
  if (due_) Aim(scene);
}

void BodyCloseUps::Aim(Scene& scene) {
  Camera* camera = Camera::main();
  if (!camera) return;
  Transform& t = camera->transform();
  // Saved on the first aim only. Later passes would otherwise store the close-up pose as the one
  // to return to.
  if (!aimed_) {
    savedPosition_ = t.position();
    savedRotation_ = t.rotation();
    savedFov_ = camera->fieldOfView;
    for (Canvas* canvas : scene.FindObjectsOfType<Canvas>()) {
      // Screens that were already off are not listed, so Restore does not switch them on.
      if (!canvas->enabled()) continue;
      canvas->SetEnabled(false);
      hiddenCanvases_.emplace_back(canvas);
    }
    aimed_ = true;
  }
  Transform* subject = due_->subject.get();
  if (!subject) {  // gone with its race: no picture
    Restore();
    return;
  }
  // For "6-running" the camera stands at the subject plus (2.2, 1.3, -2.6) and faces along (-2.2,
  // -0.6, 2.6), straight at the point 0.7 above the subject.
  t.SetPosition(subject->position() + due_->look + due_->offset);
  t.SetRotation(math::LookRotation(-due_->offset));
  camera->fieldOfView = due_->fieldOfView;
}

void BodyCloseUps::Restore() {
  if (Camera* camera = Camera::main(); camera && aimed_) {
    camera->transform().SetPositionAndRotation(savedPosition_, savedRotation_);
    camera->fieldOfView = savedFov_;
  }
  for (const Ref<Canvas>& canvas : hiddenCanvases_)
    if (Canvas* c = canvas.get()) c->SetEnabled(true);
  hiddenCanvases_.clear();
  due_.reset();
  aimed_ = false;
}

// Having nothing to save counts as success. The camera is restored even when writing fails.
bool BodyCloseUps::AfterRender(const std::string& prefix, std::vector<std::string>& written) {
  if (!due_ || !aimed_) return true;
  const std::string file = prefix + due_->name + ".png";
  const bool ok = SaveScreenshot(file);
  if (ok) written.push_back(file);
  Restore();
  return ok;
}

void CrashingAutopilot::BeginRace() {
  flightStart_ = -1.0f;
  inner_->BeginRace();
}

bool CrashingAutopilot::Decide(const CharacterBehaviour& racer) {
  const bool flying = racer.behaviourState == CharacterState::Flying;
  // Negative means not yet airborne. With a take-off at 12 s, a crashing race releases the finger
  // once the time passes 18 s, and the inner pilot is no longer asked.
  if (flying && flightStart_ < 0.0f) flightStart_ = Time::time();
  if (crashThisRace && flying && Time::time() - flightStart_ > 6.0f) return false;
  return inner_->Decide(racer);
}

}  // namespace updraft::window
