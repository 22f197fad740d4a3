#pragma once
// Turns its object at a steady rate about its local axes: menu props,
// showcase pieces and anything that just needs to keep moving.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace updraft {

class Spinner : public Component {
  UPDRAFT_COMPONENT(Spinner)
 public:
  Vec3 degreesPerSecond{0, 90, 0};
  void Visit(FieldVisitor& v) override;
  void Update() override;
};

}  // namespace updraft
