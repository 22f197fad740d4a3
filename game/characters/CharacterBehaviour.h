#pragma once
// The racer: one per racer of a race, the user's and every rival's alike.
// It owns the state machine, the speed and direction, the rigid-body set-up
// per state, the boost and the coins, and raises the events the rest of the
// game follows the racer by. Its controller (the player's finger or an AI
// pilot) only starts the run and sets flyingUpper; everything else happens
// by itself.
//
// The racer's concerns live in separate files:
//   CharacterBehaviour.cpp   states, entry actions, events
//   CharacterMovement.cpp    speed, velocity, rotation and steering
//   CharacterBoost.cpp       boost timer and boost progress
//   CharacterCoins.cpp       coin count, colours, crash effects
//   CharacterLanding.cpp     landing approach, ground and region tests, contacts
//   FlightModel.h            the arithmetic behind them
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterBehaviourSettings.h"
#include "game/characters/CharacterState.h"
#include "game/level/AirstripRegionType.h"

namespace updraft {
class Rigidbody;
class Collider;
class MeshRenderer;
class GameObject;
class Transform;
}  // namespace updraft

namespace updraft::game {

class GliderBehaviour;
class CrownBehaviour;
class CharacterRagdoll;
class AirstripBehaviour;

class CharacterBehaviour : public Component {
  UPDRAFT_COMPONENT(CharacterBehaviour)

 public:
  // Authored.
  Ref<Rigidbody> body;                       // moves the racer; velocity written every frame
  Ref<Collider> bodyCollider;                // solid collider, enabled while flying and landing
  Ref<GliderBehaviour> glider;
  Ref<CrownBehaviour> crown;
  Ref<CharacterRagdoll> characterBody;       // switched to ragdoll on a crash
  Ref<Transform> centerOfMass;               // editor drawing only
  CharacterBehaviourSettings settings;       // this racer's own copy
  std::vector<Ref<MeshRenderer>> coloredMesh;  // meshes that take the player colour
  Ref<GameObject> crashVfxModel;             // spawned on a crash
  Ref<GameObject> waterCrashVfxModel;        // spawned on falling into the water

  // State.
  CharacterState behaviourState = CharacterState::Idle;
  float behaviourTime = 0.0f;        // game time the current state was entered
  Vec3 behaviourPosition{0.0f};      // world position when the current state was entered
  bool flyingUpper = false;          // the climb request, set by the controller
  bool inverseFlying = false;        // swaps climb and dive (a cloud)
  int32_t landingLineIndex = 0;      // airstrip lane
  int32_t lineIndex = 0;             // racing line = place in the race's list
  float acceleration = 0.0f;         // rate at which speed approaches targetSpeed
  float targetSpeed = 0.0f;
  float speed = 0.0f;
  Vec3 behaviourDirection{1, 0, 0};  // x, y: unit travel direction; z: bank factor -1..1
  Vec3 velocity{0.0f};               // the last computed velocity, m/s
  int32_t coinsCount = 0;
  bool hasBoosting = false;
  float boostTimer = 0.0f;
  // The nose-up pitch at the last touchdown, degrees (for the landing report);
  // touchedDown is false until the racer has come down on the strip.
  float touchdownPitch = 0.0f;
  bool touchedDown = false;

  Event<CharacterState> OnChangeBehaviour;
  Event<int32_t> OnChangeCoins;
  Event<bool> OnChangeBoost;
  Event<float> OnUpdateBoost;

  // Properties.
  float BehaviourDeltaTime() const;
  int32_t Coins() const { return coinsCount; }
  void Coins(int32_t value);
  float BoostProgress() const;
  bool IsOverHeight() const;

  // Operations.
  void Initialize();
  void SetBehaviourState(CharacterState state);
  void SetFlyingState(bool goingUp) { flyingUpper = goingUp; }
  void SetBoostActive(bool state);
  void SetColor(const Color& color);
  void DestroyCharacter();
  AirstripRegionType GetLandingRegion() const;
  float GetGroundDistance() const;
  // GetGroundDistance() < distance, with a short look first.
  bool GroundNearerThan(float distance) const;
  static float GetAnglyByDirection(Vec3 direction);
  float GetDirectionAngle() const { return GetAnglyByDirection(velocity); }
  float GetMaxSpeed() const;

  void Visit(FieldVisitor& v) override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  void OnTriggerEnter(Collider& other) override;

 private:
  // States (CharacterBehaviour.cpp).
  void SetPhysics(CharacterState state);
  void SetBehaviour(CharacterState state);
  void BehaviourUpdate(float delta);
  void IdleBehaviour(float delta) {}
  void RunningBehaviour(float delta);
  void TakeOffBehaviour(float delta);
  void FlyingBehaviour(float delta);
  // Movement (CharacterMovement.cpp).
  void UpdateMovement(float delta);
  void UpdateVelocity(Vec3 direction, float delta);
  void UpdateRotation(Vec3 direction, float delta);
  void FlyingInputBehaviour(float delta);
  // Boost (CharacterBoost.cpp).
  void UpdateBoost(float delta);
  // Effects (CharacterCoins.cpp).
  void CallCrashVfx(const Ref<GameObject>& model);
  // Landing (CharacterLanding.cpp).
  void LandingBehaviour(float delta);
  void LandingAlingBehaviour(AirstripBehaviour& airstrip, float progress, float delta);
  void CompleteLanding();
  // Rigid-body access (CharacterPhysics.cpp).
  void ApplyBodyVelocity();
  void SetBodyKinematic(bool kinematic);
};

}  // namespace updraft::game
