#pragma once
// The take-off ground at the start of a level, where the racers run before
// they glide.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"

namespace updraft::game {

class LeapPlainBehaviour : public Component {
  UPDRAFT_COMPONENT(LeapPlainBehaviour)

 public:
  // The plain's meshes; the theme gives them the level material.
  std::vector<Ref<MeshRenderer>> meshs;

  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft::game
