#pragma once
// MeshFilter names the mesh of an object; MeshRenderer draws it with one
// material per sub-mesh.
//
// Shared material versus own instance: `sharedMaterial()` is the material the
// renderer draws with, possibly shared with every other renderer naming the
// same asset; changing it changes all of them. `material()` gives this
// renderer its own copy on first call (later calls return the same copy);
// changing it changes this renderer only. Assigning a shared material drops
// the renderer's own copy.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/RenderAssets.h"

namespace updraft {

class MeshFilter : public Component {
  UPDRAFT_COMPONENT(MeshFilter)
 public:
  MeshRef mesh;
  Mesh* sharedMesh() const { return mesh.get(); }
  void SetMesh(std::shared_ptr<Mesh> m, std::string path = {}) { mesh.Set(std::move(m), std::move(path)); }
  void Visit(FieldVisitor& v) override { Field(v, "mesh", mesh); }
};

class MeshRenderer : public Component {
  UPDRAFT_COMPONENT(MeshRenderer)
 public:
  std::vector<MaterialRef> materials;
  bool castShadows = true;
  bool receiveShadows = true;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  // Slot 0. Null when the renderer has no material (it then draws with the
  // mesh file's own materials or the default white one).
  Material* sharedMaterial() const { return materials.empty() ? nullptr : materials[0].get(); }
  void SetSharedMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(0, std::move(m)); }
  void SetSharedMaterial(size_t slot, std::shared_ptr<Material> m);
  // This renderer's own copy of slot 0 (or `slot`), made on first call.
  Material* material() { return material(0); }
  Material* material(size_t slot);
  bool HasOwnMaterial(size_t slot = 0) const { return slot < own_.size() && own_[slot]; }
  size_t materialCount() const { return materials.size(); }

  // What the renderer draws with for sub-mesh `i`.
  Material* DrawMaterial(size_t i, const Mesh* mesh) const;
  MeshFilter* filter() const;
  // World-space box around the mesh (cached until the transform moves).
  const Bounds& worldBounds();
  bool hasMesh() const;

 private:
  std::vector<bool> own_;
  Bounds worldBounds_;
  uint32_t boundsVersion_ = 0;
  const Mesh* boundsMesh_ = nullptr;
  uint32_t boundsMeshVersion_ = 0;
  bool boundsValid_ = false;
};

// Builds a model file's node hierarchy under its object the first time the
// object wakes (copies of a built object keep the copied children).
class ModelInstance : public Component {
  UPDRAFT_COMPONENT(ModelInstance)
 public:
  ModelRef model;
  bool built = false;
  void Visit(FieldVisitor& v) override {
    Field(v, "model", model);
    Field(v, "built", built);
  }
  void Awake() override;
};

}  // namespace updraft
