/*
 * Puts one shared material on a node's meshes, skipping references that resolve to null, and names
 * the node's serialized fields.
 */
#include "game/level/LevelNode.h"

#include "engine/io/Fields.h"
#include "engine/render/Material.h"

namespace updraft::game {

void LevelNode::SetMaterial(std::shared_ptr<Material> material) {
  for (auto& mesh : meshs)
    if (auto* renderer = mesh.get()) renderer->SetSharedMaterial(material);
}

void LevelNode::Visit(FieldVisitor& v) {
  Field(v, "meshs", meshs);
  Field(v, "floatingPoints", floatingPoints);
}

}  // namespace updraft::game
