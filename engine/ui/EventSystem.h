#pragma once
// The scene's pointer handling for the UI and its hit-test queries. Each
// frame it turns the primary pointer into presses, drags, releases and
// clicks of the controls under it: the press goes to the first enabled
// control at or above the top element hit (a non-interactable one swallows
// it); a release over the same control, still interactable, is a click.
// Without an event system in the scene nothing is clicked, and game code
// asking whether the pointer is over the UI gets "no".
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"

namespace updraft {

class EventSystem : public Component {
  UPDRAFT_COMPONENT(EventSystem)
 public:
  // The most recently enabled event system, or null.
  static EventSystem* current();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Every element under a screen point (pixels, origin bottom left), top first.
  void RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& results) const;
  std::vector<RaycastResult> RaycastAll(Vec2 screenPoint) const;
  // True when any element under the point lies on `layer`.
  bool IsPointerOverLayer(Vec2 screenPoint, int layer) const;
  // The control under a point that a press there would go to (may be non-interactable).
  Selectable* SelectableAt(Vec2 screenPoint) const;
  Selectable* pressed() const { return pressed_.get(); }

 private:
  Ref<Selectable> pressed_;
};

}  // namespace updraft
