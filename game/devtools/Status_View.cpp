#include "game/devtools/Status_View.h"

#include <string>

#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "game/records/NumberFormat.h"

namespace updraft::game {

void Status_View::Visit(FieldVisitor& v) { Field(v, "fpsText", fpsText); }

bool Status_View::FpsLabel(double frameSeconds, std::string& out) {
  if (!(frameSeconds > 0.0)) return false;
  out = "FPS: " + FormatWholeNumber(1.0 / frameSeconds);
  return true;
}

void Status_View::Update() {
  // A window may run several ticks for one displayed frame: the frame's
  // length is the real time of all of them.
  if (Time::frameCount() != lastFrameCount_) {
    if (lastFrameCount_ >= 0) frameSeconds_ = sinceFrame_;
    lastFrameCount_ = Time::frameCount();
    sinceFrame_ = 0;
  }
  sinceFrame_ += Time::unscaledDeltaTime();
  Text* label = fpsText.get();
  if (!label) return;
  // Nothing drawn yet (headless runs): every tick stands for a frame.
  const double seconds = frameSeconds_ > 0 ? frameSeconds_ : Time::unscaledDeltaTime();
  std::string text;
  if (FpsLabel(seconds, text)) label->SetText(text);
}

}  // namespace updraft::game
