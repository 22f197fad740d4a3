#include "game/core/GameComponents.h"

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
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterController.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/characters/GliderBehaviour.h"
#include "game/characters/InputController.h"
#include "game/core/GameplayManager.h"
#include "game/core/TimeManager.h"
#include "game/level/LevelComponents.h"

namespace updraft::game {

void RegisterGameComponents() {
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
  // Camera and screen effects.
  ComponentRegistry::Register<CameraBehaviour>();
  ComponentRegistry::Register<CameraCloudFog>();
  ComponentRegistry::Register<CameraDirt>();
  // Level world.
  RegisterLevelComponents();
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
