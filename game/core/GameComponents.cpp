/*
 * Fills the component registry at start-up and loads the physics settings. The game's own types
 * are added in one function, which also calls the separate lists for the animator drafts and the
 * level, and a second function runs the engine modules' lists before it.
 */
#include "game/core/GameComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/anim/Anim.h"
#include "engine/io/SceneFile.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UI.h"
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
#include "game/core/PlainFollowView.h"
#include "game/core/TimeManager.h"
#include "game/level/LevelComponents.h"

namespace updraft::game {

// A new component type that scene files name needs a line here or in one of the two lists called
// from here, because the registry knows a type by its scene-file name.
void RegisterGameComponents() {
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
  ComponentRegistry::Register<CharacterAnimator>();
  ComponentRegistry::Register<RagdollAnimator>();
  ComponentRegistry::Register<BoostJetBehaviour>();
  RegisterAnimatorDrafts();
  // Camera and screen effects.
  ComponentRegistry::Register<CameraDirt>();
  // Level world.
  RegisterLevelComponents();
}

// Does the whole start-up in one call. It already includes RegisterGameComponents, so a program
// that uses it has no need to call that as well.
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
