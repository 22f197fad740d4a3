#pragma once
// One ground tile of the floor: a square of `size` metres whose origin is
// its low x, low z corner, so tiles laid `size` apart meet edge to edge.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace updraft {
class MeshRenderer;
}

namespace updraft::game {

class GroundNode : public Component {
  UPDRAFT_COMPONENT(GroundNode)

 public:
  Ref<MeshRenderer> mesh;  // coloured by the theme
  float size = 50.0f;      // edge length, also the grid step

  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft::game
