#pragma once
// A number that counts up in the text beside it: CountTo(from, to) writes
// prefix + value + suffix every frame, easing out from `from` to `to` over
// `duration` seconds after `delay`, on real time (it keeps counting while
// the game is slowed or paused). The last frame always writes `to` exactly.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"

namespace updraft {

class Text;

class CountUpText : public Component {
  UPDRAFT_COMPONENT(CountUpText)
 public:
  float duration = 0.9f;
  float delay = 0.25f;
  std::string prefix;
  std::string suffix;

  void Visit(FieldVisitor& v) override;
  void Update() override;

  void CountTo(int32_t from, int32_t to);
  // Jumps to the end value.
  void Finish();
  bool counting() const { return counting_; }
  int32_t shown() const { return shown_; }
  // The value shown after `elapsed` seconds of a count from `from` to `to`.
  static int32_t ValueAt(int32_t from, int32_t to, float elapsed, float delay, float duration);

 private:
  void Write(int32_t value);
  int32_t from_ = 0, to_ = 0, shown_ = 0;
  float elapsed_ = 0.0f;
  bool counting_ = false;
};

}  // namespace updraft
