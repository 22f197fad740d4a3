#pragma once
// The airstrip at the far end of a level, divided into graded landing regions
// and one landing lane per racing line.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"

namespace updraft::game {

class AirstripBehaviour : public Component {
  UPDRAFT_COMPONENT(AirstripBehaviour)

 public:
  // Across (z) offsets of the landing lanes, one per racing line.
  std::vector<float> landingDepth;

  // Lays out the regions and fills landingDepth.
  virtual void Initialize() {}
  // Where racers enter the strip: its origin until the regions say otherwise.
  virtual Vec3 EnterPoint() const { return transform().position(); }

  void Visit(FieldVisitor& v) override { Field(v, "landingDepth", landingDepth); }
};

}  // namespace updraft::game
