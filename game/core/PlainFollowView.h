#pragma once
// A plain view of the race: the object it sits on (the main camera) keeps
// beside and behind the user's racer and looks a little ahead of it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace updraft::game {

class PlainFollowView : public Component {
  UPDRAFT_COMPONENT(PlainFollowView)

 public:
  Vec3 offset{-9.0f, 4.0f, -10.0f};  // from the racer, world axes
  float lookAhead = 8.0f;             // metres ahead of the racer along +x
  float rate = 4.0f;                  // per second

  void Visit(FieldVisitor& v) override;
  void LateUpdate() override;
};

}  // namespace updraft::game
