/*
 * Passes a component's requests on to its game object and scene; only SetEnabled decides anything
 * itself.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace updraft {

Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const { return live_; }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // In these cases only the flag changes. Otherwise SetLive gets the new state at once, inside
  // this call.
  if (IsDestroyed() || !owner_ || owner_->dormant_ || !owner_->activeInHierarchy_) return;
  owner_->scene().SetLive(this, enabled);
}

RoutineId Component::StartRoutine(Routine routine) { return owner_->scene().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { owner_->scene().StopRoutine(id); }
void Component::StopAllRoutines() { owner_->scene().StopRoutinesOf(this); }

}  // namespace updraft
