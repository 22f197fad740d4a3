/*
 * Turns pointer input into calls on at most one held control, kept in pressed_ from press to
 * release. Hit tests are passed on to the scene's UISystem. Enabled event systems stand in a
 * static list, whose last entry is the current one.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/input/Input.h"

namespace updraft {
namespace {
std::vector<EventSystem*>& Enabled() {
  static std::vector<EventSystem*> list;
  return list;
}
StaticReset reset_([] { Enabled().clear(); });
}  // namespace

EventSystem* EventSystem::current() { return Enabled().empty() ? nullptr : Enabled().back(); }

void EventSystem::OnEnable() {
  // The queries only look the UISystem up and report no hits without one, so it is made here.
  gameObject().scene().GetOrAddSystem<UISystem>();
  Enabled().push_back(this);
}

void EventSystem::OnDisable() {
  std::erase(Enabled(), this);
  // The held control gets its release but no click.
  if (Selectable* s = pressed_.get()) s->OnPointerUp(Input::PointerPosition());
  pressed_.Reset();
}

void EventSystem::RaycastAll(Vec2 p, std::vector<RaycastResult>& results) const {
  results.clear();
  if (auto* ui = gameObject().scene().GetSystem<UISystem>()) ui->RaycastAll(p, results);
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 p) const {
  std::vector<RaycastResult> out;
  RaycastAll(p, out);
  return out;
}

bool EventSystem::IsPointerOverLayer(Vec2 p, int layer) const {
  auto hits = RaycastAll(p);
  return std::any_of(hits.begin(), hits.end(), [layer](const RaycastResult& r) { return r.layer == layer; });
}

Selectable* EventSystem::SelectableAt(Vec2 p) const {
  auto hits = RaycastAll(p);
  if (hits.empty()) return nullptr;
  // Only the top hit counts. Climbing from it lets a label press the button it sits in, while a
  // graphic with no control above it blocks whatever lies beneath.
  for (Transform* t = &hits.front().gameObject->transform(); t; t = t->parent()) {
    RectTransform* rt = RectTransform::Of(t->gameObject());
    if (!rt) break;
    if (Selectable* s = rt->selectable(); s && !s->IsDestroyed() && s->isActiveAndEnabled()) return s;
  }
  return nullptr;
}

void EventSystem::Update() {
  const Vec2 p = Input::PointerPosition();
  if (Input::PointerWentDown()) {
    // A control still held from an earlier press is released first, without a click.
    if (Selectable* old = pressed_.get()) old->OnPointerUp(p);
    pressed_.Reset();
    Selectable* s = SelectableAt(p);
    if (s && s->IsInteractable()) {
      pressed_.Reset(s);
      s->OnPointerDown(p);
    }
  } else if (Input::PointerDown()) {
    // Sent every frame while held, even if the pointer rests, but not in the frame of the press.
    if (Selectable* s = pressed_.get(); s && s->IsInteractable()) s->OnDrag(p);
  }
  // A separate test, not an else, so a press and release within one frame still make a click.
  if (Input::PointerWentUp()) {
    Selectable* s = pressed_.get();
    // Cleared before the callbacks, so one that disables this event system does not cause a second
    // release.
    pressed_.Reset();
    if (s) {
      s->OnPointerUp(p);
      // The hit test is done again, so sliding off the control before letting go cancels the
      // click.
      if (s->IsInteractable() && SelectableAt(p) == s) s->OnPointerClick();
    }
  }
}

}  // namespace updraft
