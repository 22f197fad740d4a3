/*
 * Animates local scale on unscaled time, as an endless beat or as a response to a press. Both
 * components record the scale when enabled, derive x and y from that record every update, and put
 * it back when disabled. Without the restore, enabling again would record an already animated
 * scale and the error would build up.
 */
#include "engine/ui/Pulse.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace updraft {

void Pulse::Visit(FieldVisitor& v) {
  Field(v, "period", period);
  Field(v, "scaleAmount", scaleAmount);
  Field(v, "minAlpha", minAlpha);
}

float Pulse::Beat(float time, float period) {
  if (period <= 0.0f) return 0.0f;
  const float phase = std::fmod(time, period) / period;
  // A raised cosine, smooth where beats join: with period 1.2, time 0.6 gives phase 0.5 and a
  // result of 1.
  return 0.5f - 0.5f * std::cos(phase * 6.28318531f);
}

void Pulse::OnEnable() {
  time_ = 0.0f;
  baseScale_ = transform().localScale();
}

void Pulse::OnDisable() { transform().SetLocalScale(baseScale_); }

void Pulse::Update() {
  time_ += Time::unscaledDeltaTime();
  const float b = Beat(time_, period);
  const float s = 1.0f + scaleAmount * b;
  transform().SetLocalScale(Vec3(baseScale_.x * s, baseScale_.y * s, baseScale_.z));
  // At 1 or above no group is looked up or added, and its alpha is left alone.
  if (minAlpha < 1.0f) {
    CanvasGroup* g = group_.get();
    if (!g || g->IsDestroyed()) {
      g = gameObject().GetComponent<CanvasGroup>();
      if (!g) g = gameObject().AddComponent<CanvasGroup>();
      group_.Reset(g);
    }
    g->alpha = 1.0f - (1.0f - minAlpha) * b;
  }
}

void PressScale::Visit(FieldVisitor& v) {
  Field(v, "pressedScale", pressedScale);
  Field(v, "speed", speed);
}

void PressScale::OnEnable() {
  current_ = 1.0f;
  baseScale_ = transform().localScale();
}

void PressScale::OnDisable() { transform().SetLocalScale(baseScale_); }

void PressScale::Update() {
  RectTransform* rt = RectTransform::Of(gameObject());
  Selectable* s = rt ? rt->selectable() : nullptr;
  const float goal = s && s->isPressed() ? pressedScale : 1.0f;
  // Clamped so a long frame lands on the goal instead of overshooting: at speed 18, 0.1 s would
  // give 1.8.
  const float k = std::clamp(speed * Time::unscaledDeltaTime(), 0.0f, 1.0f);
  current_ += (goal - current_) * k;
  transform().SetLocalScale(Vec3(baseScale_.x * current_, baseScale_.y * current_, baseScale_.z));
}

}  // namespace updraft
