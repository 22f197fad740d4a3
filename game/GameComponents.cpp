#include "game/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/anim/Anim.h"
#include "engine/io/SceneFile.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/AIController.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterController.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/characters/GliderBehaviour.h"
#include "game/characters/InputController.h"
#include "game/core/GameplayManager.h"
#include "game/core/PlainFollowView.h"
#include "game/core/TimeManager.h"
#include "game/level/LevelComponents.h"
#include "game/level/LevelConstructor.h"
#include "game/progression/GameManager.h"
#include "game/progression/UpgradeManager.h"
#include "game/services/ServiceComponents.h"
#include "game/ui/UIComponents.h"

namespace updraft::game {

void RegisterGameComponents() {
  // The level is laid out for the user's flying speed, which the speed
  // upgrade sets: a rule of the game that reaches from the level up to the
  // profile, so it is wired here, above both.
  LevelConstructor::baseSpeed = [] { return UpgradeManager::GetSpeed(GameManager::User().upgradeData.speedLevel).value; };
  // Game flow.
  ComponentRegistry::Register<GameplayManager>();
  ComponentRegistry::Register<TimeManager>();
  ComponentRegistry::Register<PlainFollowView>();
  // Characters.
  ComponentRegistry::Register<CharacterBehaviour>();
  ComponentRegistry::Register<InputController>();
  ComponentRegistry::Register<CharacterController>();
  ComponentRegistry::Register<AIController>();
  ComponentRegistry::Register<GliderBehaviour>();
  ComponentRegistry::Register<CrownBehaviour>();
  ComponentRegistry::Register<CharacterRagdoll>();
  // Camera and screen effects.
  ComponentRegistry::Register<CameraDirt>();
  // Level world.
  RegisterLevelComponents();
  // Screens.
  RegisterScreenComponents();
  // Device services and developer aids.
  RegisterServiceComponents();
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
