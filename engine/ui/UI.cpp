/*
 * Registers the UI's component types and a resolver that lets "alpha" be animated on objects with
 * a RectTransform.
 */
#include "engine/ui/UI.h"

#include "engine/ui/AnimatorSwitch.h"
#include "engine/ui/CountUpText.h"
#include "engine/ui/Pulse.h"
#include "engine/ui/TextRow.h"

#include "engine/anim/AnimatedProperty.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"

namespace updraft {
namespace {
// Returns an empty binding for other names and for objects without a RectTransform. Otherwise a
// missing CanvasGroup is added, so merely resolving the name can change the object. The binding
// points at the group's own alpha field, so it must not be used after the group is gone.
FloatBinding GroupAlpha(GameObject& go, std::string_view name) {
  if (name != "alpha" || !RectTransform::Of(go)) return {};
  CanvasGroup* g = go.GetComponent<CanvasGroup>();
  if (!g) g = go.AddComponent<CanvasGroup>();
  return FloatBinding{g, &g->alpha};
}
}  // namespace

void RegisterUIComponents() {
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<CanvasGroup>();
  ComponentRegistry::Register<RectTransform>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Button>();
  ComponentRegistry::Register<Slider>();
  ComponentRegistry::Register<EventSystem>();
  ComponentRegistry::Register<UIAnimatorSwitch>();
  ComponentRegistry::Register<CountUpText>();
  ComponentRegistry::Register<Pulse>();
  ComponentRegistry::Register<PressScale>();
  ComponentRegistry::Register<TextRow>();
  AnimatedProperties::RegisterResolver(&GroupAlpha);
}

}  // namespace updraft
