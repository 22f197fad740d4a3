#pragma once
// Models from glTF 2.0 files (.gltf with its buffers, or .glb): the node
// hierarchy with each node's local pose and mesh, the files' materials
// (base colour factor and texture) and vertex colours.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace updraft {

class GameObject;
class Scene;
class Transform;

struct Model {
  struct Node {
    std::string name;
    int parent = -1;  // index into nodes, -1 for a root
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1.0f};
    std::shared_ptr<Mesh> mesh;  // may be null; materials in mesh->defaultMaterials
  };
  std::string path;
  std::vector<Node> nodes;  // parents before children
  // Every node's mesh baked into one, one sub-mesh per material: what a
  // MeshFilter naming the file draws.
  std::shared_ptr<Mesh> merged;
};

// Reads a model file (full path). Null, with a log line naming `path`, when the
// file is missing or not valid glTF.
// Problems found (a missing file, a broken mesh) are logged, or with
// `problems` given, added to it instead, for a caller that reads on another
// thread and logs them later.
std::shared_ptr<Model> LoadGltfModel(const std::string& fullPath, const std::string& path,
                                     std::vector<std::string>* problems = nullptr);
// Gives a model read under one path the names it gets when read under
// another: the model's path, its meshes' ("path#mesh"), its materials' and
// their textures'.
void RenameModel(Model& model, const std::string& path);

// Builds the node hierarchy as game objects (MeshFilter + MeshRenderer on the
// nodes that have meshes). The root nodes go under `parent` and `parent`'s
// object is returned; without a parent they go under a new root object named
// after the file ("Tree" for Meshes/Tree.gltf), which is returned.
GameObject* SpawnModel(Scene& scene, const Model& model, Transform* parent = nullptr);

}  // namespace updraft
