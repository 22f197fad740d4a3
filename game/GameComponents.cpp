#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/anim/Anim.h"
#include "engine/io/SceneFile.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/camera/CameraBehaviour.h"
#include "game/camera/CameraCloudFog.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/AIController.h"
#include "game/characters/AnimatorDraft.h"
#include "game/characters/BoostJetBehaviour.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterController.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/characters/RagdollAnimator.h"
#include "game/characters/GliderBehaviour.h"
#include "game/characters/InputController.h"
#include "game/core/GameplayManager.h"
#include "game/core/TimeManager.h"
#include "game/devtools/DevtoolsComponents.h"
#include "game/level/LevelComponents.h"
#include "game/level/LevelConstructor.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"
#include "game/services/ServiceComponents.h"
#include "game/themes/ThemeManager.h"
#include "game/ui/UIComponents.h"

namespace updraft::game {

void RegisterGameComponents() {
  // The level is laid out for the user's flying speed, which the speed
  // upgrade sets: a rule of the game that reaches from the level up to the
  // profile, so it is wired here, above both.
  LevelConstructor::baseSpeed = [] { return UpgradeManager::GetSpeed(GameManager::User().upgradeData.speedLevel).value; };
  // The themes colour the race's racers: the race hands its list down.
  ThemeManager::racers = [] {
    std::vector<CharacterBehaviour*> list;
    if (GameplayManager::players)
      for (const auto& entry : *GameplayManager::players) list.push_back(entry ? entry->character.get() : nullptr);
    return list;
  };
  // The winner's pose at the end of a race follows the race's placings.
  CharacterAnimator::placingOf = [](int32_t line) {
    auto entry = GameplayManager::GetPlayerData(line);
    return entry ? entry->Placing() : -1;
  };
  // Game flow.
  ComponentRegistry::Register<GameplayManager>();
  ComponentRegistry::Register<TimeManager>();
  // Characters.
  ComponentRegistry::Register<CharacterBehaviour>();
  ComponentRegistry::Register<InputController>();
  ComponentRegistry::Register<CharacterController>();
  ComponentRegistry::Register<AIController>();
  ComponentRegistry::Register<GliderBehaviour>();
  ComponentRegistry::Register<CrownBehaviour>();
  ComponentRegistry::Register<CharacterRagdoll>();
  ComponentRegistry::Register<CharacterAnimator>();
  ComponentRegistry::Register<RagdollAnimator>();
  ComponentRegistry::Register<BoostJetBehaviour>();
  RegisterAnimatorDrafts();
  // Camera and screen effects.
  ComponentRegistry::Register<CameraBehaviour>();
  ComponentRegistry::Register<CameraCloudFog>();
  ComponentRegistry::Register<CameraDirt>();
  // Level world.
  RegisterLevelComponents();
  // Screens.
  RegisterScreenComponents();
  // Device services and developer aids.
  RegisterServiceComponents();
  RegisterDevtoolsComponents();
}

void PrepareGameRuntime() {
  RegisterCoreComponents();
  RegisterPhysicsComponents();
  RegisterRenderComponents();
  RegisterUIComponents();
  RegisterAnimComponents();
  RegisterGameComponents();
  Physics::LoadSettings();
}

}  // namespace updraft::game
