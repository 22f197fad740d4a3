/*
 * Runs a number from one value to another in the Text on the same object. CountTo sets the ends
 * and restarts the clock, Update advances the clock and asks ValueAt what to show, and Finish cuts
 * the count short.
 */
#include "engine/ui/CountUpText.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Fields.h"
#include "engine/ui/Text.h"

namespace updraft {

void CountUpText::Visit(FieldVisitor& v) {
  Field(v, "duration", duration);
  Field(v, "delay", delay);
  Field(v, "prefix", prefix);
  Field(v, "suffix", suffix);
}

int32_t CountUpText::ValueAt(int32_t from, int32_t to, float elapsed, float delay, float duration) {
  // Stays at 0 during the delay. A duration of zero or less gives the end value at once, without
  // the delay.
  const float t = duration > 0.0f ? std::clamp((elapsed - delay) / duration, 0.0f, 1.0f) : 1.0f;
  if (t >= 1.0f) return to;
  // At half time this is 1 - 0.125 = 0.875, so a count from 0 to 100 shows 87.
  const float eased = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);  // fast at first, settling at the end
  // In double the difference cannot overflow, as it could in int32_t.
  const double v = static_cast<double>(from) + (static_cast<double>(to) - from) * eased;
  return static_cast<int32_t>(std::floor(v));
}

void CountUpText::CountTo(int32_t from, int32_t to) {
  from_ = from;
  to_ = to;
  elapsed_ = 0.0f;
  counting_ = from != to;
  Write(counting_ ? from : to);
}

void CountUpText::Finish() {
  counting_ = false;
  Write(to_);
}

void CountUpText::Update() {
  if (!counting_) return;
  elapsed_ += Time::unscaledDeltaTime();
  const int32_t v = ValueAt(from_, to_, elapsed_, delay, duration);
  // Counting down can end early: from 10 to 0, floor gives 0 as soon as v falls below 1.
  if (v == to_) counting_ = false;
  Write(v);
}

void CountUpText::Write(int32_t value) {
  shown_ = value;
  if (Text* t = gameObject().GetComponent<Text>()) t->SetText(prefix + std::to_string(value) + suffix);
}

}  // namespace updraft
