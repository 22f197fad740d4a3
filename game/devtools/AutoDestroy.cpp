/*
 * Stamps the game time on Awake; the first Update at least `duration` later asks the scene to
 * destroy the object.
 */
#include "game/devtools/AutoDestroy.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace updraft::game {

void AutoDestroy::Awake() { createdAt_ = Time::time(); }

void AutoDestroy::Update() {
  if (Time::time() - createdAt_ >= duration) gameObject().scene().Destroy(&gameObject());
}

}  // namespace updraft::game
