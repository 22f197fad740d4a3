#pragma once
// One finger, no gestures: the primary pointer becomes three callbacks
// (press, hold, release). Presses that begin on the user interface are
// ignored. A binding token ties a press's hold and release to the binding
// under which the press began.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace updraft {
class GameObject;
}

namespace updraft::game {

class InputController : public Component {
  UPDRAFT_COMPONENT(InputController)

 public:
  using Callback = std::function<void()>;
  // What the user interface has under a screen point, front first.
  using RaycastSource = std::function<std::vector<GameObject*>(Vec2 screenPoint)>;

  bool overInput = false;        // a press that began outside the user interface is in progress
  Callback OnStartInput;         // press
  Callback OnUpdateInput;        // hold (every frame the pointer is down)
  Callback OnEndInput;           // release
  uint8_t behaviourIndex = 0;    // binding token; 0: no binding
  uint8_t actionIndex = 0;       // token current when the last accepted press began

  // New callbacks and a new token: a press in progress no longer reaches them.
  void SetInput(Callback onStart, Callback onUpdate, Callback onEnd);
  // New callbacks, same token: a press in progress continues into them.
  void UpdateInput(Callback onStart, Callback onUpdate, Callback onEnd);
  // Token 0: hold and release stop; the press callback still runs.
  void CleanInput();
  void SetBehaviourIndex();
  bool ValidateBehaviour(uint8_t index) const;

  static bool IsPointerOverUIElement();
  // The scene's event system answers what lies under the pointer; a source
  // set here answers instead (tests, tools). Without either nothing counts
  // as being over the user interface.
  static void SetEventSystem(RaycastSource source);
  static bool HasEventSystem();

  void Update() override;

 protected:
  virtual void OnUpdate(float deltaTime) {}

 private:
  void InputBehaviour();
  void InputStart();
  void InputUpdate();
  void InputEnd();
  static std::vector<GameObject*> GetEventSystemRaycastResults();
  static bool IsPointerOverUIElement(const std::vector<GameObject*>& eventSystemRaysastResults);
};

}  // namespace updraft::game
