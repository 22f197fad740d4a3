/*
 * Each LateUpdate first tries to bind a racer, then eases the camera toward the current framing.
 * Binding subscribes to two racer events: state changes pick the framing, boost changes set the
 * field of view to aim for. Those handlers only store targets; Behaviour applies them to the
 * transform and the Camera. Two game-wide events, held from Awake to OnDestroy, switch the victory
 * effect independently of the motion.
 */
#include "game/camera/CameraBehaviour.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/core/GameplayManager.h"
#include "game/core/PlayerData.h"
#include "game/level/FloorBehaviour.h"

namespace updraft::game {

namespace {

// The point the camera follows and looks at: the racer's hips (the racer
// itself when it has no body).
Transform& HipsOf(CharacterBehaviour& racer) {
  if (CharacterRagdoll* body = racer.characterBody.get()) return body->Hips();
  return racer.transform();
}

bool Exists(const Ref<CharacterBehaviour>& racer) { return racer && !racer->IsDestroyed(); }

}  // namespace

void CameraBehaviour::Visit(FieldVisitor& v) {
  Field(v, "playerTarget", playerTarget);
  Field(v, "minFloorDistance", minFloorDistance);
  Field(v, "zoomOutFieldOfView", zoomOutFieldOfView);
  Field(v, "zoomOutSpeed", zoomOutSpeed);
  Field(v, "zoomInSpeed", zoomInSpeed);
  Field(v, "settings", settings);
  Field(v, "victoryVfx", victoryVfx);
  Field(v, "vfxLandingRegion", vfxLandingRegion);
}

float CameraBehaviour::MaxDepth() const { return FloorBehaviour::depthZero + minFloorDistance; }

void CameraBehaviour::Awake() {
  cameraReference = GetComponent<Camera>();
  if (cameraReference) fieldOfViewNormal = fieldOfViewTarget = cameraReference->fieldOfView;
  SetVictoryVfx(false);
  GameplayManager::OnGameover.Subscribe(this, &CameraBehaviour::CheckGameOver);
  GameplayManager::OnChangeState.Subscribe(this, &CameraBehaviour::CheckGameplay);
}

void CameraBehaviour::OnDestroy() {
  GameplayManager::OnGameover.Unsubscribe(this, &CameraBehaviour::CheckGameOver);
  GameplayManager::OnChangeState.Unsubscribe(this, &CameraBehaviour::CheckGameplay);
  // A racer that outlives the camera must not call into it.
  if (Exists(targetCharacter)) {
    targetCharacter->OnChangeBehaviour.Unsubscribe(this, &CameraBehaviour::UpdateSettings);
    targetCharacter->OnUpdateBoost.Unsubscribe(this, &CameraBehaviour::UpdateZoomOut);
  }
}

void CameraBehaviour::LateUpdate() { UpdateBehaviour(Time::deltaTime()); }

void CameraBehaviour::UpdateBehaviour(float delta) {
  // Binding is retried every frame, since the bound racer may be destroyed and replaced. It comes
  // before the early returns, so the target and its framing stay current even when nothing is
  // drawn.
  UpdateTarget(playerTarget);
  if (!behaviourSettings || !targetSettings) return;  // no framing yet: stand still
  if (!RenderSystem::effectsStepped()) return;  // a run that draws nothing needs no framing
  float zoomRate = zoomInSpeed;
  if (cameraReference && cameraReference->fieldOfView < fieldOfViewTarget) zoomRate = zoomOutSpeed;
  Behaviour(*targetSettings, behaviourSettings->positionSnapSpeed * delta, behaviourSettings->rotationSnapSpeed * delta,
            zoomRate * delta);
}

// ---------------------------------------------------------------------------
// Binding and framing
// ---------------------------------------------------------------------------

void CameraBehaviour::UpdateTarget(int32_t playerIndex) {
  if (playerIndex < 0 || !GameplayManager::players) return;
  if (playerIndex >= static_cast<int32_t>(GameplayManager::players->size())) return;
  const auto& player = (*GameplayManager::players)[static_cast<size_t>(playerIndex)];
  UpdateTarget(player ? player->character.get() : nullptr);
}

void CameraBehaviour::UpdateTarget(const PlayerData* player) {
  if (player) UpdateTarget(player->character.get());
}

void CameraBehaviour::UpdateTarget(CharacterBehaviour* character) {
  // A living target is never swapped: passing another racer has no effect until the bound one is
  // destroyed.
  if (Exists(targetCharacter)) return;
  if (!character || character->IsDestroyed()) {
    // Without targets the getters fall back to the camera's own position and forward, so it stays
    // in place apart from the floor limit.
    followTarget = {};
    lookTarget = {};
    return;
  }
  targetCharacter = character;
  character->OnChangeBehaviour.Subscribe(this, &CameraBehaviour::UpdateSettings);
  Transform& hips = HipsOf(*character);
  followTarget = &hips;
  lookTarget = &hips;
  // The subscription covers later changes; the present state has to be applied by hand, and before
  // CutToFraming, which does nothing without a framing.
  UpdateSettings(character->behaviourState);
  character->OnUpdateBoost.Subscribe(this, &CameraBehaviour::UpdateZoomOut);
  CutToFraming();
}

void CameraBehaviour::UpdateSettings(CharacterState behaviour) {
  // A state that no framing lists leaves the previous framing in force.
  for (const CameraSettings& framing : settings) {
    const auto& states = framing.characterBehaviours;
    if (std::find(states.begin(), states.end(), behaviour) == states.end()) continue;
    targetSettings = framing.target;
    behaviourSettings = framing.behaviour;
    return;
  }
}

void CameraBehaviour::CutToFraming() {
  if (!targetSettings || !behaviourSettings) return;
  // A step of 1 covers the whole way for offset and rotation at once; a zoom step of 0 leaves the
  // field of view as it is.
  Behaviour(*targetSettings, 1.0f, 1.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Motion
// ---------------------------------------------------------------------------

Vec3 CameraBehaviour::GetPositiontarget() const {
  if (!followTarget) return transform().position();
  return followTarget->position() + targetOffset;
}

Vec3 CameraBehaviour::GetLookTargetPosition(Vec3 offset) const {
  if (!lookTarget) return transform().position() + transform().forward();
  return lookTarget->position() + offset;
}

void CameraBehaviour::Behaviour(const CameraTargetSettings& target, float translationDelta, float rotationDelta,
                                float zoomDelta) {
  // Only the offset is eased; the hips' position is added in full, so the camera does not trail a
  // fast racer. This must run before GetPositiontarget, which reads targetOffset.
  targetOffset = math::Slerp(targetOffset, target.positionOffset, translationDelta);
  Vec3 position = GetPositiontarget();
  const Vec3 look = GetLookTargetPosition(target.lookOffset);
  // The floor limit is applied before the look direction is taken, so a raised camera still turns
  // to the look point.
  position.y = std::max(position.y, MaxDepth());
  // With the look point on the camera there is no direction to look along:
  // keep the last one rather than snapping to a default.
  if (glm::length(look - position) > math::kEpsilonNormal) targetRotation = math::LookRotation(look - position);
  Transform& t = transform();
  t.SetPosition(position);
  t.SetRotation(math::Nlerp(t.rotation(), targetRotation, rotationDelta));
  if (cameraReference) {
    const float f = cameraReference->fieldOfView;
    // Covers a share of the remaining gap, so the change slows as it nears: from 60 toward 110
    // with a step of 0.1 it goes to 65, then 69.5. The clamp stops a long frame from overshooting.
    cameraReference->fieldOfView = f + (fieldOfViewTarget - f) * math::Clamp01(zoomDelta);
  }
}

void CameraBehaviour::UpdateZoomOut(float progress) {
  // Half boost with a normal of 60 and a zoom-out of 110 aims for 85; Behaviour moves the view
  // there over later frames.
  fieldOfViewTarget = fieldOfViewNormal + (zoomOutFieldOfView - fieldOfViewNormal) * math::Clamp01(progress);
}

// ---------------------------------------------------------------------------
// Victory effect
// ---------------------------------------------------------------------------

void CameraBehaviour::CheckGameOver(int32_t placing, int32_t /*cointReward*/, AirstripRegionType landingRegion) {
  // Placings count from 0, so 0 is the win. Regions are compared by enum value, so the order in
  // AirstripRegionType decides which landings are good enough.
  if (placing == 0 && static_cast<int32_t>(landingRegion) >= static_cast<int32_t>(vfxLandingRegion))
    SetVictoryVfx(true);
}

void CameraBehaviour::CheckGameplay(GameplayState state) {
  if (state == GameplayState::Home_Waiting) SetVictoryVfx(false);
}

void CameraBehaviour::SetVictoryVfx(bool state) {
  if (victoryVfx) victoryVfx->SetActive(state);
}

}  // namespace updraft::game
