/*
 * Lists the level's component types in one function, so a single call hands them all to
 * ComponentRegistry. Each type is named as a template argument, which is why the component headers
 * are gathered here. The function takes no input and keeps no state of its own.
 */
#include "game/level/LevelComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/AirstripRegion.h"
#include "game/level/BackgroundBehaviour.h"
#include "game/level/BirdBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/CloudBehaviour.h"
#include "game/level/CoinBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/GroundNode.h"
#include "game/level/LevelNode.h"
#include "game/level/MakeMontain.h"
#include "game/level/PropBehaviour.h"
#include "game/level/ObstacleBehaviour.h"

namespace updraft::game {

void RegisterLevelComponents() {
  ComponentRegistry::Register<AirstripBehaviour>();
  ComponentRegistry::Register<AirstripRegion>();
  ComponentRegistry::Register<BackgroundBehaviour>();
  ComponentRegistry::Register<BirdBehaviour>();
  ComponentRegistry::Register<BoostRingBehaviour>();
  ComponentRegistry::Register<CloudBehaviour>();
  ComponentRegistry::Register<CoinBehaviour>();
  ComponentRegistry::Register<FloorBehaviour>();
  ComponentRegistry::Register<LeapPlainBehaviour>();
  ComponentRegistry::Register<LevelConstructor>();
  ComponentRegistry::Register<GroundNode>();
  ComponentRegistry::Register<LevelNode>();
  ComponentRegistry::Register<MakeMontain>();
  ComponentRegistry::Register<PropBehaviour>();
  // ObstacleBehaviour itself is not registered in this list; LevelConstructor uses it as the type
  // to search for when it gives a placed node's obstacles their line index.
  ComponentRegistry::Register<ObstacleTrigger>();
}

}  // namespace updraft::game
