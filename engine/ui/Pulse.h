#pragma once
// A gentle, endless beat on a UI element, to draw the eye to a hint ("TAP TO
// START", "HOLD"): its scale swells by `scaleAmount` and its group alpha
// dips to `minAlpha` once every `period` seconds of real time.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace updraft {

class CanvasGroup;

class Pulse : public Component {
  UPDRAFT_COMPONENT(Pulse)
 public:
  float period = 1.2f;
  float scaleAmount = 0.06f;
  float minAlpha = 1.0f;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // 0 at the start of a beat, 1 at its height.
  static float Beat(float time, float period);

 private:
  float time_ = 0.0f;
  Vec3 baseScale_{1.0f};
  Ref<CanvasGroup> group_;  // the group whose alpha beats, found once
};

// Presses a button in: while its button or slider is held down, the element
// shrinks to `pressedScale`, and springs back when let go (real time).
class PressScale : public Component {
  UPDRAFT_COMPONENT(PressScale)
 public:
  float pressedScale = 0.93f;
  float speed = 18.0f;  // how fast it follows, per second

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  float current() const { return current_; }

 private:
  float current_ = 1.0f;
  Vec3 baseScale_{1.0f};
};

}  // namespace updraft
