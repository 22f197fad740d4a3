/*
 * Runs the racer's state machine. SetBehaviourState records when and where a state begins and
 * raises OnChangeBehaviour, whose first listeners set up the physics and then the state's speeds
 * and direction. Each Update runs the current state's step and then the movement. Running and
 * TakeOff end by time and Flying ends by distance to the strip, while leaving Idle takes a call
 * from outside. Initialize has to come first, because it subscribes the entry actions.
 */
#include "game/characters/CharacterBehaviour.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/characters/FlightModel.h"
#include "game/characters/GliderBehaviour.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

void CharacterBehaviour::Visit(FieldVisitor& v) {
  Field(v, "body", body);
  Field(v, "bodyCollider", bodyCollider);
  Field(v, "glider", glider);
  Field(v, "crown", crown);
  Field(v, "characterBody", characterBody);
  Field(v, "centerOfMass", centerOfMass);
  Field(v, "settings", settings);
  Field(v, "coloredMesh", coloredMesh);
  Field(v, "crashVfxModel", crashVfxModel);
  Field(v, "waterCrashVfxModel", waterCrashVfxModel);
}

float CharacterBehaviour::BehaviourDeltaTime() const { return Time::time() - behaviourTime; }

bool CharacterBehaviour::IsOverHeight() const { return transform().position().y > settings.maxFlyingHeight; }

float CharacterBehaviour::GetAnglyByDirection(Vec3 direction) { return PitchOfDirection(direction); }

// A boost replaces the target speed rather than adding to it. targetSpeed itself keeps its value,
// so it applies again as soon as the boost ends.
float CharacterBehaviour::GetMaxSpeed() const { return hasBoosting ? settings.boostSpeed : targetSpeed; }

// ---------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------
void CharacterBehaviour::Initialize() {
  // The racer's own physics and entry actions listen first, so every later
  // listener sees a racer that has already entered its new state.
  OnChangeBehaviour.Subscribe(this, &CharacterBehaviour::SetPhysics);
  OnChangeBehaviour.Subscribe(this, &CharacterBehaviour::SetBehaviour);
  if (auto* g = glider.get()) g->Initialize();
  if (auto* r = characterBody.get()) r->SetRagdoll(false);
  // Comes last, so that the Idle entry actions run through the subscriptions made above.
  SetBehaviourState(CharacterState::Idle);
}

// Time, position and state are stored before the event is raised, so listeners that read them see
// the new state. Setting the current state again restarts its clock and repeats its entry actions.
void CharacterBehaviour::SetBehaviourState(CharacterState state) {
  behaviourTime = Time::time();
  behaviourPosition = transform().position();
  behaviourState = state;
  OnChangeBehaviour.Raise(state);
}

void CharacterBehaviour::SetBehaviour(CharacterState state) {
  switch (state) {
    case CharacterState::Idle:
      targetSpeed = 0.0f;
      acceleration = settings.stopAcceleration;
      behaviourDirection = Vec3(1, 0, 0);
      break;
    case CharacterState::Running:
      targetSpeed = settings.runningMaxSpeed;
      acceleration = settings.runningAcceleration;
      behaviourDirection = Vec3(1, 0, 0);
      break;
    case CharacterState::TakeOff: {
      // Planned from the speed the run has reached at this moment, so the result differs with how
      // far the racer got in accelerating.
      TakeOffPlan plan = PlanTakeOff(speed, settings.takeOffDelay, settings.flyingAcceleration,
                                     settings.startFlyingHeight);
      targetSpeed = plan.targetSpeed;
      behaviourDirection = plan.direction;
      acceleration = settings.flyingAcceleration;
      break;
    }
    case CharacterState::Flying: {
      const auto gameplay = LevelManager::Settings().gameplaySettings;
      // With a landingDistance of 40 and an offset of 5, FlyingBehaviour switches to Landing 35 m
      // before the strip's entry. This and the height limit overwrite the authored values in the
      // racer's own settings.
      settings.airstripLandingDistance = gameplay.landingDistance - gameplay.characterLandingOffset;
      settings.maxFlyingHeight = settings.GetMaxHeight(gameplay.maxFlyingHeight);
      targetSpeed = settings.flyingSpeed;
      // A zero vector gives no heading to fly along, so level flight along +x takes its place.
      if (behaviourDirection == Vec3(0.0f)) behaviourDirection = Vec3(1, 0, 0);
      flyingUpper = false;  // the finger, if still down, sets it again at once
      acceleration = settings.flyingAcceleration;
      break;
    }
    case CharacterState::Landing: {
      const auto gameplay = LevelManager::Settings().gameplaySettings;
      settings.maxFlyingHeight = settings.GetMaxHeight(gameplay.maxLandingFlyingHeight);
      // Ends a running boost, so that GetMaxSpeed returns the landing target instead of
      // boostSpeed. OnChangeBoost is raised even if no boost was active.
      SetBoostActive(false);
      targetSpeed = settings.landingSpeed;
      acceleration = settings.flyingAcceleration;
      break;
    }
    case CharacterState::Die:
      // The racer's own body goes kinematic before the ragdoll is switched on. The ragdoll and the
      // glider are then both given the racer's last computed velocity.
      SetBodyKinematic(true);
      if (auto* r = characterBody.get()) {
        r->SetRagdoll(true);
        r->Launch(velocity);
      }
      if (auto* g = glider.get()) g->Detach(velocity);
      CallCrashVfx(crashVfxModel);
      break;
    case CharacterState::Celebration: {
      SetBodyKinematic(true);
      Transform& t = transform();
      if (auto* strip = LevelConstructor::airstrip.get()) {
        Vec3 p = t.position();
        // Puts the racer at the height of the strip's entry, keeping x and z. Without a strip it
        // moves down its own up axis by the measured ground distance.
        p.y = strip->EnterPoint().y;
        t.SetPosition(p);
      } else {
        t.SetPosition(t.position() - t.up() * GetGroundDistance());
      }
      if (auto* g = glider.get()) g->Detach(velocity);
      targetSpeed = 0.0f;
      // Speed is zeroed together with its target, so no braking is left to do.
      speed = 0.0f;
      acceleration = settings.landingStopAcceleration;
      behaviourDirection.y = 0.0f;
      break;
    }
  }
}

void CharacterBehaviour::Update() {
  const float dt = Time::deltaTime();
  // The state step goes first, so a state entered in this frame already supplies the target speed
  // and direction for this frame's movement.
  BehaviourUpdate(dt);
  UpdateMovement(dt);
}

void CharacterBehaviour::BehaviourUpdate(float delta) {
  switch (behaviourState) {
    case CharacterState::Idle: IdleBehaviour(delta); break;
    case CharacterState::Running: RunningBehaviour(delta); break;
    case CharacterState::TakeOff: TakeOffBehaviour(delta); break;
    case CharacterState::Flying: FlyingBehaviour(delta); break;
    case CharacterState::Landing:
      FlyingInputBehaviour(delta);
      LandingBehaviour(delta);
      break;
    case CharacterState::Die:
    case CharacterState::Celebration: break;
  }
}

void CharacterBehaviour::RunningBehaviour(float) {
  // The run lasts a set time whatever speed was reached: with runningMaxTime 1.5, the take-off
  // starts on the first frame later than 1.5 s.
  if (BehaviourDeltaTime() > settings.runningMaxTime) SetBehaviourState(CharacterState::TakeOff);
}

void CharacterBehaviour::TakeOffBehaviour(float) {
  // A take-off of no duration is over at once.
  float progress = settings.takeOffDelay > 0.0f ? math::Clamp01(BehaviourDeltaTime() / settings.takeOffDelay) : 1.0f;
  if (progress >= 1.0f) SetBehaviourState(CharacterState::Flying);
}

void CharacterBehaviour::FlyingBehaviour(float delta) {
  FlyingInputBehaviour(delta);
  if (auto* strip = LevelConstructor::airstrip.get()) {
    // Measures along x only: with the entry at x = 500 and a landing distance of 35, Landing
    // begins once the racer is past x = 465. Without a strip the racer stays in Flying. The first
    // landing step runs on the next Update, as this frame's step has already been chosen.
    if (strip->EnterPoint().x - transform().position().x < settings.airstripLandingDistance)
      SetBehaviourState(CharacterState::Landing);
  }
}

void CharacterBehaviour::DestroyCharacter() {
  Scene& scene = gameObject().scene();
  // The glider's object is destroyed separately, so one that was detached in a crash or
  // celebration goes with its racer.
  if (auto* g = glider.get()) scene.Destroy(&g->gameObject());
  scene.Destroy(&gameObject());
}

}  // namespace updraft::game
