#pragma once
// An authored stretch of a racing line: its content (obstacles, scenery) and
// the points that receive boost rings when the level is built.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace updraft {
class Material;
}

namespace updraft::game {

class LevelNode : public Component {
  UPDRAFT_COMPONENT(LevelNode)

 public:
  // The node's own meshes; the theme gives them the level material.
  std::vector<Ref<MeshRenderer>> meshs;
  // Where boost rings hang; entries may be unset.
  std::vector<Ref<Transform>> floatingPoints;

  // Gives every present mesh of `meshs` this material.
  void SetMaterial(std::shared_ptr<Material> material);

  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft::game
