#pragma once
// The frame-rate label: "FPS: 60". Counted in real time over whole
// displayed frames, so slow motion, a paused game (time scale 0) or several
// ticks to one frame do not skew it.
#include "engine/core/Component.h"
#include "engine/io/Fields.h"
#include "engine/core/Ref.h"

namespace updraft {
class Text;
}

namespace updraft::game {

class Status_View : public Component {
  UPDRAFT_COMPONENT(Status_View)

 public:
  Ref<Text> fpsText;  // may be absent

  void Visit(FieldVisitor& v) override;
  void Update() override;

  // "FPS: " and 1 / frameSeconds as a whole number; nothing for no time.
  static bool FpsLabel(double frameSeconds, std::string& out);

 private:
  int64_t lastFrameCount_ = -1;
  double sinceFrame_ = 0;  // real seconds of the ticks since the last shown frame
  double frameSeconds_ = 0;
};

}  // namespace updraft::game
