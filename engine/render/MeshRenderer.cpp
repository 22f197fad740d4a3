/*
 * Decides which material and world box a mesh is drawn with, and turns a loaded model into game
 * objects. A renderer is registered with its scene's RenderSystem while enabled. `own_` runs
 * parallel to `materials` and marks the slots holding a private copy, so code that changes one
 * must keep the other in step. Spawned nodes get a renderer with an empty material list, which
 * makes DrawMaterial use the materials stored on the mesh.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderSystem.h"

namespace updraft {

namespace {
// One instance serves every renderer that falls back to it, so material() copies it before giving
// a caller something to change.
std::shared_ptr<Material> DefaultMaterial() {
  static auto m = [] {
    auto d = std::make_shared<Material>("Standard");
    d->name = "Default";
    return d;
  }();
  return m;
}
}  // namespace

void MeshRenderer::Visit(FieldVisitor& v) {
  Field(v, "materials", materials);
  Field(v, "castShadows", castShadows);
  Field(v, "receiveShadows", receiveShadows);
  // Values just read in replace the slots, so earlier private copies no longer count as owned.
  if (v.Writes()) own_.assign(materials.size(), false);
}

void MeshRenderer::OnEnable() { RenderSystem::Of(gameObject().scene()).Add(this); }
void MeshRenderer::OnDisable() { RenderSystem::Of(gameObject().scene()).Remove(this); }

void MeshRenderer::SetSharedMaterial(size_t slot, std::shared_ptr<Material> m) {
  if (materials.size() <= slot) materials.resize(slot + 1);
  own_.resize(materials.size(), false);
  materials[slot].Set(std::move(m));
  own_[slot] = false;
}

Material* MeshRenderer::material(size_t slot) {
  if (materials.size() <= slot) materials.resize(slot + 1);
  own_.resize(materials.size(), false);
  if (!own_[slot]) {
    // The copy starts from what the slot names, then the mesh's material for that slot, then the
    // default, so an empty slot still yields a usable material.
    std::shared_ptr<Material> src = materials[slot].shared();
    if (!src) {
      MeshFilter* f = filter();
      const Mesh* mesh = f ? f->sharedMesh() : nullptr;
      if (mesh && slot < mesh->defaultMaterials.size()) src = mesh->defaultMaterials[slot];
    }
    auto copy = std::make_shared<Material>(src ? *src : *DefaultMaterial());
    copy->name += " (Instance)";
    // The slot keeps its asset path although it now holds the copy.
    materials[slot].Set(copy, materials[slot].path());
    own_[slot] = true;
  }
  return materials[slot].get();
}

Material* MeshRenderer::DrawMaterial(size_t i, const Mesh* mesh) const {
  if (i < materials.size() && materials[i]) return materials[i].get();
  // The mesh's own materials count only while the list is wholly empty; an empty slot in a
  // non-empty list gets the default.
  if (materials.empty() && mesh && i < mesh->defaultMaterials.size() && mesh->defaultMaterials[i])
    return mesh->defaultMaterials[i].get();
  // More sub-meshes than materials: the last material covers the rest.
  if (!materials.empty() && i >= materials.size() && materials.back()) return materials.back().get();
  return DefaultMaterial().get();
}

MeshFilter* MeshRenderer::filter() const { return GetComponent<MeshFilter>(); }

bool MeshRenderer::hasMesh() const {
  MeshFilter* f = filter();
  return f && f->sharedMesh() && !f->sharedMesh()->indices.empty();
}

const Bounds& MeshRenderer::worldBounds() {
  MeshFilter* f = filter();
  const Mesh* mesh = f ? f->sharedMesh() : nullptr;
  const Transform& t = transform();
  // The box is rebuilt when the transform, the mesh pointer or the mesh's version differs from the
  // last call. Without a mesh it is a zero-size box at the object's position.
  if (!boundsValid_ || boundsVersion_ != t.version() || boundsMesh_ != mesh ||
      (mesh && boundsMeshVersion_ != mesh->version())) {
    worldBounds_ = mesh ? mesh->bounds().Transformed(t.localToWorldMatrix()) : Bounds{t.position(), Vec3(0)};
    boundsVersion_ = t.version();
    boundsMesh_ = mesh;
    boundsMeshVersion_ = mesh ? mesh->version() : 0;
    boundsValid_ = true;
  }
  return worldBounds_;
}

void ModelInstance::Awake() {
  if (built || !model) return;
  // `built` is a visited field, so an object restored with it set does not spawn its nodes a
  // second time.
  built = true;
  SpawnModel(gameObject().scene(), *model.get(), &transform());
}

GameObject* SpawnModel(Scene& scene, const Model& model, Transform* parent) {
  GameObject* top = parent ? &parent->gameObject() : nullptr;
  if (!top) {
    std::string name = model.path;
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    top = scene.CreateObject(name);
  }
  std::vector<GameObject*> made;
  made.reserve(model.nodes.size());
  for (const auto& n : model.nodes) {
    // The parent must already be in `made`, which holds because nodes list parents before
    // children.
    Transform* p = n.parent >= 0 ? &made[static_cast<size_t>(n.parent)]->transform() : &top->transform();
    GameObject* go = scene.CreateObject(n.name, p);
    go->transform().SetLocalPosition(n.position);
    go->transform().SetLocalRotation(n.rotation);
    go->transform().SetLocalScale(n.scale);
    if (n.mesh) {
      go->AddComponent<MeshFilter>()->SetMesh(n.mesh, model.path + "#" + n.name);
      go->AddComponent<MeshRenderer>();
    }
    // Nodes without a mesh are added too, so indices in `made` match those in `model.nodes`.
    made.push_back(go);
  }
  return top;
}

}  // namespace updraft
