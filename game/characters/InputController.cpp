/*
 * Turns the primary pointer's down, held and up states into the bound callbacks once per frame, in
 * that order. An accepted press stores the current binding token, and hold and release run only
 * while the stored token equals the live one. The user interface test asks the installed source
 * first and the current event system otherwise.
 */
#include "game/characters/InputController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"

namespace updraft::game {

namespace {
InputController::RaycastSource g_eventSystem;
StaticReset reset_([] { g_eventSystem = nullptr; });
}  // namespace

void InputController::SetEventSystem(RaycastSource source) { g_eventSystem = std::move(source); }
bool InputController::HasEventSystem() { return static_cast<bool>(g_eventSystem); }

void InputController::SetInput(Callback onStart, Callback onUpdate, Callback onEnd) {
  OnStartInput = std::move(onStart);
  OnUpdateInput = std::move(onUpdate);
  OnEndInput = std::move(onEnd);
  SetBehaviourIndex();
}

void InputController::UpdateInput(Callback onStart, Callback onUpdate, Callback onEnd) {
  OnStartInput = std::move(onStart);
  OnUpdateInput = std::move(onUpdate);
  OnEndInput = std::move(onEnd);
}

void InputController::CleanInput() { behaviourIndex = 0; }

void InputController::SetBehaviourIndex() {
  // 2..254, never the current token, never 0.
  int r = Random::Range(2, 255);
  // The step down keeps the token fresh: a draw of 2 while the token is 2 gives 1, still neither 0
  // nor the old value.
  if (r == behaviourIndex) r -= 1;
  behaviourIndex = static_cast<uint8_t>(r);
}

bool InputController::ValidateBehaviour(uint8_t index) const { return behaviourIndex != 0 && behaviourIndex == index; }

void InputController::Update() {
  InputBehaviour();
  OnUpdate(Time::deltaTime());
}

void InputController::InputBehaviour() {
  // The three tests are independent, so one frame can run both the press and the first hold.
  if (Input::PointerWentDown()) InputStart();
  if (Input::PointerDown()) InputUpdate();
  if (Input::PointerWentUp()) InputEnd();
}

void InputController::InputStart() {
  if (IsPointerOverUIElement()) return;
  overInput = true;
  actionIndex = behaviourIndex;
  if (OnStartInput) {
    auto callback = OnStartInput;  // the callback may rebind
    callback();
  }
}

void InputController::InputUpdate() {
  // Token 0 is refused even when actionIndex is 0 too, so nothing runs before the first binding.
  if (!ValidateBehaviour(actionIndex) || !OnUpdateInput) return;
  // Called through a copy, since rebinding from inside would otherwise destroy the function while
  // it runs.
  auto callback = OnUpdateInput;
  callback();
}

void InputController::InputEnd() {
  // Cleared ahead of the token check, so the flag drops even when the binding changed during the
  // press.
  overInput = false;
  if (!ValidateBehaviour(actionIndex) || !OnEndInput) return;
  auto callback = OnEndInput;
  callback();
}

std::vector<GameObject*> InputController::GetEventSystemRaycastResults() {
  if (g_eventSystem) return g_eventSystem(Input::PointerPosition());
  std::vector<GameObject*> hits;
  if (EventSystem* events = EventSystem::current())
    for (const RaycastResult& r : events->RaycastAll(Input::PointerPosition())) hits.push_back(r.gameObject);
  return hits;
}

bool InputController::IsPointerOverUIElement() { return IsPointerOverUIElement(GetEventSystemRaycastResults()); }

bool InputController::IsPointerOverUIElement(const std::vector<GameObject*>& eventSystemRaysastResults) {
  // A negative index means there is no such layer, and then no hit counts.
  const int uiLayer = Layers::NameToLayer("UI");
  for (GameObject* hit : eventSystemRaysastResults)
    if (hit && uiLayer >= 0 && hit->layer == uiLayer) return true;
  return false;
}

}  // namespace updraft::game
