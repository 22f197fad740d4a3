#pragma once
// The follow camera. It binds itself to one racer of the race (the user's by
// default), picks a framing by the racer's state, sticks to the racer's hips
// with that framing's offset (changes of framing glide), turns toward its
// look point with a lag, widens its view with the racer's boost and never
// sinks below the floor's base. A first place with a good enough landing
// shows the victory effect until the next race is set up.
//
// When it binds to a new racer (the race was rebuilt) it cuts straight to
// the new framing instead of gliding across the level from the last one.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/camera/CameraSettings.h"
#include "game/characters/CharacterState.h"
#include "game/core/GameplayState.h"
#include "game/level/AirstripRegionType.h"

namespace updraft {
class Camera;
class GameObject;
class Transform;
}  // namespace updraft

namespace updraft::game {

class CharacterBehaviour;
class PlayerData;

class CameraBehaviour : public Component {
  UPDRAFT_COMPONENT(CameraBehaviour)

 public:
  // Authored.
  int32_t playerTarget = 0;           // index in the race's players; negative: nobody
  float minFloorDistance = 1.0f;      // metres above the floor's base
  float zoomOutFieldOfView = 110.0f;  // degrees, at full boost
  float zoomOutSpeed = 1.0f;          // per second, while widening
  float zoomInSpeed = 1.0f;           // per second, otherwise
  std::vector<CameraSettings> settings;  // framings, first match wins
  Ref<GameObject> victoryVfx;         // may be absent
  AirstripRegionType vfxLandingRegion = AirstripRegionType::Perfect;

  // Run time.
  Ref<CharacterBehaviour> targetCharacter;
  Ref<Transform> followTarget;
  Ref<Transform> lookTarget;
  std::optional<CameraTargetSettings> targetSettings;
  std::optional<CameraBehaviourSettings> behaviourSettings;
  Vec3 targetOffset{0.0f};
  Quat targetRotation{1, 0, 0, 0};
  Camera* cameraReference = nullptr;
  float fieldOfViewNormal = 60.0f;
  float fieldOfViewTarget = 60.0f;

  // The lowest height the camera may take.
  float MaxDepth() const;

  void UpdateTarget(int32_t playerIndex);
  void UpdateTarget(const PlayerData* player);
  void UpdateTarget(CharacterBehaviour* character);
  void UpdateSettings(CharacterState behaviour);
  void UpdateZoomOut(float progress);
  void CheckGameOver(int32_t placing, int32_t cointReward, AirstripRegionType landingRegion);
  void CheckGameplay(GameplayState state);
  void SetVictoryVfx(bool state);

  // One frame of motion.
  void UpdateBehaviour(float delta);
  virtual void Behaviour(const CameraTargetSettings& target, float translationDelta, float rotationDelta,
                         float zoomDelta);
  Vec3 GetPositiontarget() const;
  Vec3 GetLookTargetPosition(Vec3 offset) const;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // Puts the camera on its framing at once, looking at its look point.
  void CutToFraming();
};

}  // namespace updraft::game
