#pragma once
// A floor or cloud prop: when it appears it turns to a random heading and
// takes a random size, so one template makes a varied field.
#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/level/RangeValue.h"

namespace updraft {
class MeshRenderer;
}

namespace updraft::game {

class PropBehaviour : public Component {
  UPDRAFT_COMPONENT(PropBehaviour)

 public:
  // Uniform scale range; a template that leaves it out keeps scale 1.
  RangeValueFloat size{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  bool HasSize() const { return size.min == size.min && size.max == size.max; }
  Ref<MeshRenderer> mesh;                 // the visible part, turned and scaled

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
};

}  // namespace updraft::game
