// glTF reading through tinygltf, images decoded by ImageIO.
#include <algorithm>
#include <cstring>
#include <map>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/Log.h"
#include "engine/render/ImageIO.h"
#include "engine/render/Material.h"
#include "engine/render/Model.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#if defined(__GNUC__)
#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wshadow"
#else
#pragma GCC diagnostic ignored "-Wshadow=local"
#endif
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <tiny_gltf.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace updraft {

namespace {

// Where a model's problems go: the log, or a list the caller logs later (a
// model read on another thread, where the log is not to be written).
struct Problems {
  std::vector<std::string>* list = nullptr;
  template <class... Args>
  void operator()(fmt::format_string<Args...> f, Args&&... args) const {
    // Formatted before the destination is chosen, so a collected message reads the same as a
    // logged one.
    std::string text = fmt::format(f, std::forward<Args>(args)...);
    if (list) list->push_back(std::move(text));
    else Log::Error("{}", text);
  }
};

// Image callback for tinygltf. It returns true even when decoding fails, so the model still loads;
// the failure shows up as an empty pixel vector, which MakeMaterial tests for, and as text in
// `err`, which LoadGltfModel reports after a successful load.
bool LoadImage(tinygltf::Image* image, const int, std::string* err, std::string*, int, int,
               const unsigned char* bytes, int size, void*) {
  std::string e;
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  if (!DecodeImageMemory(bytes, static_cast<size_t>(size), w, h, px, e)) {
    // A broken image leaves the material untextured rather than failing the model.
    if (err) *err += "image: " + e + "\n";
    return true;
  }
  image->width = w;
  image->height = h;
  // Always four channels of eight bits, whatever the file held, because the decoder converts to
  // RGBA.
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image = std::move(px);
  return true;
}

// Whether `count` elements of `elementBytes`, `stride` apart from `viewOffset
// + accessorOffset`, lie inside a buffer of `bufferBytes`. Worked without
// products or sums that could wrap, so a huge count in a damaged file reads
// as the damage it is.
bool AccessorFits(size_t bufferBytes, size_t viewOffset, size_t accessorOffset, size_t stride, size_t count,
                  size_t elementBytes) {
  // The order matters: viewOffset is checked before it is subtracted, so neither this subtraction
  // nor the one for `room` can wrap. Refusing a zero count also keeps `count - 1` below from
  // wrapping.
  if (count == 0 || viewOffset > bufferBytes || accessorOffset > bufferBytes - viewOffset) return false;
  const size_t room = bufferBytes - viewOffset - accessorOffset;
  if (elementBytes > room) return false;
  // The last element needs only its own bytes, not a full stride. With room 100, stride 12 and
  // elements of 12 bytes, (100 - 12) / 12 is 7, so 8 elements pass and 9 do not. The max avoids
  // dividing by zero.
  return count - 1 <= (room - elementBytes) / std::max<size_t>(stride, 1);
}

// Reads an accessor as floats, `n` components per element (normalised
// integers map to 0..1). Empty when the accessor is unusable.
std::vector<float> ReadFloats(const tinygltf::Model& m, int index, int n) {
  std::vector<float> out;
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return out;
  const auto& acc = m.accessors[index];
  if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(m.bufferViews.size())) return out;
  const auto& view = m.bufferViews[acc.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return out;
  const auto& buf = m.buffers[view.buffer].data;
  int comps = tinygltf::GetNumComponentsInType(acc.type);
  int csize = tinygltf::GetComponentSizeInBytes(acc.componentType);
  if (comps <= 0 || csize <= 0) return out;
  // A stride that is not positive falls back to tightly packed elements.
  size_t stride = acc.ByteStride(view) > 0 ? static_cast<size_t>(acc.ByteStride(view)) : size_t(comps * csize);
  if (!AccessorFits(buf.size(), view.byteOffset, acc.byteOffset, stride, acc.count, size_t(comps * csize))) return out;
  const size_t start = view.byteOffset + acc.byteOffset;
  // Components the accessor lacks keep this 1, so an RGB colour read with n = 4 comes out with
  // alpha 1.
  out.assign(acc.count * n, 1.0f);
  for (size_t i = 0; i < acc.count; ++i) {
    const uint8_t* p = buf.data() + start + stride * i;
    // Extra components in the file are ignored, which keeps writes inside the element's `n` slots.
    for (int c = 0; c < std::min(comps, n); ++c) {
      const uint8_t* q = p + c * csize;
      float v = 0;
      switch (acc.componentType) {
        // Copied rather than cast, since the offsets and stride come from the file and need not be
        // aligned for a float.
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, q, 4); break;
        // Four-component reads are scaled even when the accessor is not flagged as normalised;
        // MakeMesh asks for four only for colours. A byte of 51 becomes 0.2 there, but stays 51 in
        // an unflagged two-component read.
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = acc.normalized || n == 4 ? *q / 255.0f : *q; break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t s;
          std::memcpy(&s, q, 2);
          v = acc.normalized || n == 4 ? s / 65535.0f : s;
          break;
        }
        // Any other component type discards the whole result, so callers see the accessor as
        // unusable rather than half filled.
        default: return {};
      }
      out[i * n + c] = v;
    }
  }
  return out;
}

// Widens 1, 2 or 4 byte indices to 32 bits. Empty means unusable, and that includes an accessor
// with a count of zero, which AccessorFits refuses. Values are not checked against the vertex
// count here; MakeMesh does that for each triangle.
std::vector<uint32_t> ReadIndices(const tinygltf::Model& m, int index) {
  std::vector<uint32_t> out;
  if (index < 0 || index >= static_cast<int>(m.accessors.size())) return out;
  const auto& acc = m.accessors[index];
  if (acc.bufferView < 0 || acc.bufferView >= static_cast<int>(m.bufferViews.size())) return out;
  const auto& view = m.bufferViews[acc.bufferView];
  if (view.buffer < 0 || view.buffer >= static_cast<int>(m.buffers.size())) return out;
  const auto& buf = m.buffers[view.buffer].data;
  int csize = tinygltf::GetComponentSizeInBytes(acc.componentType);
  if (csize <= 0) return out;
  size_t stride = acc.ByteStride(view) > 0 ? static_cast<size_t>(acc.ByteStride(view)) : size_t(csize);
  if (!AccessorFits(buf.size(), view.byteOffset, acc.byteOffset, stride, acc.count, size_t(csize))) return out;
  const size_t start = view.byteOffset + acc.byteOffset;
  out.resize(acc.count);
  for (size_t i = 0; i < acc.count; ++i) {
    const uint8_t* p = buf.data() + start + stride * i;
    uint32_t v = 0;
    if (csize == 1) v = *p;
    else if (csize == 2) {
      uint16_t s;
      std::memcpy(&s, p, 2);
      v = s;
    } else std::memcpy(&v, p, 4);
    out[i] = v;
  }
  return out;
}

// Builds each glTF material once per model and hands out the same pointer afterwards. Merge relies
// on that, as it groups triangles by material pointer. An index outside the list, such as -1 for a
// primitive with no material, gives a plain Standard material, cached under that index too.
std::shared_ptr<Material> MakeMaterial(const tinygltf::Model& m, int index, const std::string& path,
                                       std::map<int, std::shared_ptr<Material>>& cache) {
  if (auto it = cache.find(index); it != cache.end()) return it->second;
  auto mat = std::make_shared<Material>("Standard");
  if (index >= 0 && index < static_cast<int>(m.materials.size())) {
    const auto& src = m.materials[index];
    // RenameModel recognises names by this path and '#' prefix, so the two must change together.
    mat->name = path + "#" + src.name;
    const auto& f = src.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4) mat->color = Color(f[0], f[1], f[2], f[3]);
    // Every other alpha mode keeps the Standard shader.
    if (src.alphaMode == "BLEND") mat->SetShader("Transparent");
    int tex = src.pbrMetallicRoughness.baseColorTexture.index;
    if (tex >= 0 && tex < static_cast<int>(m.textures.size())) {
      int img = m.textures[tex].source;
      // The pixels are empty when LoadImage could not decode the image; the material then keeps
      // just its colour.
      if (img >= 0 && img < static_cast<int>(m.images.size()) && !m.images[img].image.empty()) {
        const auto& im = m.images[img];
        auto t = std::make_shared<Texture>();
        t->name = mat->name + "/" + im.name;
        t->width = im.width;
        t->height = im.height;
        // Copied, not moved, because several materials may refer to the same image.
        t->pixels = im.image;
        mat->mainTexture = t;
      }
    }
  } else {
    mat->name = path + "#default";
  }
  cache[index] = mat;
  return mat;
}

// One glTF mesh as one of ours: a sub-mesh per triangle primitive.
std::shared_ptr<Mesh> MakeMesh(const tinygltf::Model& m, int index, const std::string& path,
                               std::map<int, std::shared_ptr<Material>>& materials, const Problems& problem) {
  // `index` must already be valid; LoadGltfModel checks it before calling.
  const auto& src = m.meshes[index];
  auto mesh = std::make_shared<Mesh>();
  mesh->name = path + "#" + src.name;
  bool anyColors = false;
  for (const auto& prim : src.primitives) {
    // A mode of -1 means the file gave none, and the glTF default is triangles.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1) {
      problem("Model {}: mesh {} has a primitive that is not triangles; skipped", path, src.name);
      continue;
    }
    auto pos = prim.attributes.find("POSITION");
    if (pos == prim.attributes.end()) continue;
    std::vector<float> p = ReadFloats(m, pos->second, 3);
    if (p.empty()) {
      problem("Model {}: mesh {} has unreadable positions; skipped", path, src.name);
      continue;
    }
    // All primitives share one set of vertex arrays, so `base` is where this one's vertices start
    // and is added to its indices below.
    size_t count = p.size() / 3, base = mesh->positions.size();
    auto attr = [&](const char* name, int n) {
      auto it = prim.attributes.find(name);
      std::vector<float> v = it == prim.attributes.end() ? std::vector<float>{} : ReadFloats(m, it->second, n);
      // An attribute whose length does not match the positions is treated as absent, so the loop
      // below can index it by vertex without going out of range.
      if (v.size() != count * n) v.clear();
      return v;
    };
    std::vector<float> nrm = attr("NORMAL", 3), uv = attr("TEXCOORD_0", 2), col = attr("COLOR_0", 4);
    if (!col.empty()) anyColors = true;
    for (size_t i = 0; i < count; ++i) {
      // glTF is right-handed; our world is left-handed (x right, y up, z
      // forward): mirror x, keeping the model's front on +z.
      mesh->positions.emplace_back(-p[i * 3], p[i * 3 + 1], p[i * 3 + 2]);
      // A zero normal marks a missing one and triggers the recalculation at the end. Each vertex
      // pushes to all four arrays, which keeps them the same length.
      mesh->normals.push_back(nrm.empty() ? Vec3(0, 0, 0) : Vec3(-nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]));
      mesh->uvs.push_back(uv.empty() ? Vec2(0) : Vec2(uv[i * 2], uv[i * 2 + 1]));
      mesh->colors.push_back(col.empty() ? Color(1) : Color(col[i * 4], col[i * 4 + 1], col[i * 4 + 2], col[i * 4 + 3]));
    }
    std::vector<uint32_t> idx;
    if (prim.indices >= 0) {
      idx = ReadIndices(m, prim.indices);
      if (idx.empty()) {
        problem("Model {}: mesh {} has unreadable indices; skipped", path, src.name);
        // Takes back the vertices just added for this primitive, so none are left without
        // triangles and the arrays stay in step.
        mesh->positions.resize(base);
        mesh->normals.resize(base);
        mesh->uvs.resize(base);
        mesh->colors.resize(base);
        continue;
      }
    } else {
      idx.resize(count);
      // A primitive without indices uses its vertices in order, three per triangle.
      for (size_t i = 0; i < count; ++i) idx[i] = static_cast<uint32_t>(i);
    }
    SubMesh sm{static_cast<uint32_t>(mesh->indices.size()), 0};
    // The mirror turns the winding around: swap two corners of each triangle.
    for (size_t t = 0; t + 2 < idx.size(); t += 3) {
      // Checked against this primitive's own count before `base` is added; otherwise a bad index
      // could land on another primitive's vertices. Only the offending triangle is dropped, and
      // the loop condition drops an incomplete one at the end.
      if (idx[t] >= count || idx[t + 1] >= count || idx[t + 2] >= count) continue;
      mesh->indices.push_back(static_cast<uint32_t>(base + idx[t]));
      // With base 100, the corners 0, 1, 2 are stored as 100, 102, 101.
      mesh->indices.push_back(static_cast<uint32_t>(base + idx[t + 2]));
      mesh->indices.push_back(static_cast<uint32_t>(base + idx[t + 1]));
    }
    // Taken from what was actually stored, since triangles may have been dropped above.
    sm.indexCount = static_cast<uint32_t>(mesh->indices.size()) - sm.firstIndex;
    mesh->submeshes.push_back(sm);
    // One material per sub-mesh, in the same order, because Merge looks them up by sub-mesh
    // number.
    mesh->defaultMaterials.push_back(MakeMaterial(m, prim.material, path, materials));
  }
  // White was filled in for primitives without colours; if no primitive had any, an empty array
  // says so to Merge.
  if (!anyColors) mesh->colors.clear();
  // Files without normals get smooth ones.
  bool missingNormals = std::any_of(mesh->normals.begin(), mesh->normals.end(),
                                    [](const Vec3& n) { return n == Vec3(0.0f); });
  // One zero normal anywhere is enough, so a single primitive without normals triggers this for
  // the whole mesh.
  if (missingNormals) mesh->RecalculateNormals();
  mesh->MarkChanged();
  return mesh;
}

// Bakes every node's mesh into model space as one mesh, with one sub-mesh per distinct material
// however many nodes use it. The node meshes are left unchanged. Triangles are gathered in one
// list per material first, because a sub-mesh must be a contiguous run of indices.
std::shared_ptr<Mesh> Merge(const Model& model) {
  auto out = std::make_shared<Mesh>();
  out->name = model.path;
  std::vector<Mat4> world(model.nodes.size());
  // Per material: the indices gathered so far.
  std::vector<std::shared_ptr<Material>> mats;
  std::vector<std::vector<uint32_t>> lists;
  bool anyColors = false;
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const auto& n = model.nodes[i];
    Mat4 local = glm::translate(Mat4(1.0f), n.position) * glm::mat4_cast(n.rotation) * glm::scale(Mat4(1.0f), n.scale);
    // Reads the parent's finished matrix, so a parent must come before its children in `nodes`.
    // LoadGltfModel builds the list in that order.
    world[i] = n.parent >= 0 ? world[n.parent] * local : local;
    if (!n.mesh) continue;
    const Mesh& src = *n.mesh;
    if (!src.colors.empty()) anyColors = true;
    uint32_t base = static_cast<uint32_t>(out->positions.size());
    // The inverse transpose keeps normals perpendicular under uneven scale: scaling x by 2
    // multiplies a normal's x by 0.5 before it is normalised.
    glm::mat3 nm = glm::transpose(glm::inverse(glm::mat3(world[i])));
    for (size_t v = 0; v < src.positions.size(); ++v) {
      out->positions.push_back(Vec3(world[i] * Vec4(src.positions[v], 1.0f)));
      out->normals.push_back(glm::normalize(nm * src.normals[v]));
      out->uvs.push_back(src.uvs.empty() ? Vec2(0) : src.uvs[v]);
      out->colors.push_back(src.colors.empty() ? Color(1) : src.colors[v]);
    }
    for (size_t s = 0; s < src.subMeshCount(); ++s) {
      auto mat = s < src.defaultMaterials.size() ? src.defaultMaterials[s] : nullptr;
      // Compared by pointer, not by content. Sub-meshes with no material share one null slot.
      size_t slot = std::find(mats.begin(), mats.end(), mat) - mats.begin();
      if (slot == mats.size()) {
        mats.push_back(mat);
        lists.emplace_back();
      }
      SubMesh sm = src.GetSubMesh(s);
      // Source indices count from the node mesh's first vertex, so they are moved by `base` to
      // where its vertices were appended.
      for (uint32_t k = 0; k < sm.indexCount; ++k) lists[slot].push_back(base + src.indices[sm.firstIndex + k]);
    }
  }
  for (size_t s = 0; s < lists.size(); ++s) {
    // The start is read before the list is inserted, so it is the position where this material's
    // run begins.
    out->submeshes.push_back({static_cast<uint32_t>(out->indices.size()), static_cast<uint32_t>(lists[s].size())});
    out->indices.insert(out->indices.end(), lists[s].begin(), lists[s].end());
    out->defaultMaterials.push_back(mats[s]);
  }
  if (!anyColors) out->colors.clear();
  out->MarkChanged();
  return out;
}

}  // namespace

// Returns null only when the file itself cannot be read. Lesser problems are reported and the
// model is returned without the affected parts. With `problems` set, messages go into that list
// instead of the log.
std::shared_ptr<Model> LoadGltfModel(const std::string& fullPath, const std::string& path,
                                     std::vector<std::string>* problems) {
  const Problems problem{problems};
  tinygltf::TinyGLTF loader;
  // tinygltf is built here without its own image decoder, so it needs this callback to decode
  // images.
  loader.SetImageLoader(&LoadImage, nullptr);
  tinygltf::Model m;
  std::string err, warn;
  // The match is case-sensitive; any other ending is read as glTF text.
  bool binary = fullPath.size() > 4 && fullPath.compare(fullPath.size() - 4, 4, ".glb") == 0;
  bool ok = binary ? loader.LoadBinaryFromFile(&m, &err, &warn, fullPath)
                   : loader.LoadASCIIFromFile(&m, &err, &warn, fullPath);
  if (!ok) {
    problem("Model {}: cannot read {}: {}", path, fullPath, err.empty() ? "unknown error" : err);
    return nullptr;
  }
  // Loading can succeed and still leave text here, for example from an image that LoadImage could
  // not decode.
  if (!err.empty()) problem("Model {}: {}", path, err);
  auto model = std::make_shared<Model>();
  model->path = path;
  // Shared by all nodes of this model, so nodes that use the same glTF mesh point to one Mesh.
  std::map<int, std::shared_ptr<Material>> materials;
  std::map<int, std::shared_ptr<Mesh>> meshes;
  // Walk the default scene (or every root) depth first, parents first.
  std::vector<int> roots;
  int sceneIndex = m.defaultScene >= 0 ? m.defaultScene : 0;
  if (sceneIndex < static_cast<int>(m.scenes.size())) roots = m.scenes[sceneIndex].nodes;
  else
    for (size_t i = 0; i < m.nodes.size(); ++i) roots.push_back(static_cast<int>(i));
  std::vector<std::pair<int, int>> stack;  // (gltf node, parent index in model)
  // Pushed in reverse, so the first root is popped first and file order is kept.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, -1});
  std::vector<bool> seen(m.nodes.size(), false);
  while (!stack.empty()) {
    auto [ni, parent] = stack.back();
    stack.pop_back();
    // Skipping visited nodes stops a cycle in a damaged file from looping forever. A node listed
    // under two parents stays with the one that reached it first.
    if (ni < 0 || ni >= static_cast<int>(m.nodes.size()) || seen[ni]) continue;
    seen[ni] = true;
    const auto& src = m.nodes[ni];
    Model::Node node;
    node.name = src.name.empty() ? "Node" + std::to_string(ni) : src.name;
    node.parent = parent;
    if (src.matrix.size() == 16) {
      Mat4 mat;
      // Both sides are column-major: element 12 goes to mat[3][0], the x translation.
      for (int c = 0; c < 16; ++c) mat[c / 4][c % 4] = static_cast<float>(src.matrix[c]);
      Mat4 mirror = glm::scale(Mat4(1.0f), Vec3(-1, 1, 1));
      // The vertices were mirrored in MakeMesh, so the transform has to be mirrored on both sides
      // to match. The mirror is its own inverse; a translation of (5, 0, 0) becomes (-5, 0, 0).
      mat = mirror * mat * mirror;
      glm::vec3 skew;
      glm::vec4 persp;
      // Nodes hold only position, rotation and scale, so any skew or perspective in the matrix is
      // dropped here.
      glm::decompose(mat, node.scale, node.rotation, node.position, skew, persp);
    } else {
      if (src.translation.size() == 3) node.position = Vec3(-src.translation[0], src.translation[1], src.translation[2]);
      if (src.rotation.size() == 4)  // mirrored in x: (x, -y, -z, w)
        node.rotation = Quat(static_cast<float>(src.rotation[3]), static_cast<float>(src.rotation[0]),
                             -static_cast<float>(src.rotation[1]), -static_cast<float>(src.rotation[2]));
      // Scale has no direction along an axis, so the mirror leaves it as it is.
      if (src.scale.size() == 3) node.scale = Vec3(src.scale[0], src.scale[1], src.scale[2]);
    }
    if (src.mesh >= 0 && src.mesh < static_cast<int>(m.meshes.size())) {
      auto it = meshes.find(src.mesh);
      if (it == meshes.end()) it = meshes.emplace(src.mesh, MakeMesh(m, src.mesh, path, materials, problem)).first;
      node.mesh = it->second;
    }
    // The index this node is about to get, taken before the push; its children store it as their
    // parent.
    int self = static_cast<int>(model->nodes.size());
    model->nodes.push_back(std::move(node));
    // Children are queued only after their parent is in `nodes`, which gives the parent-first
    // order Merge needs. The reverse push keeps them in file order.
    for (auto c = src.children.rbegin(); c != src.children.rend(); ++c) stack.push_back({*c, self});
  }
  // Must come last, as it reads the finished node list.
  model->merged = Merge(*model);
  return model;
}

// Moves a loaded model to another path by changing the path part of its own name and those of its
// meshes, materials and textures. Names that do not start from the old path are left alone.
void RenameModel(Model& model, const std::string& path) {
  // A copy, because model.path itself is renamed below while later names are still compared with
  // the old one.
  const std::string old = model.path;
  if (old == path) return;
  auto rename = [&](std::string& name) {
    // The '#' test keeps longer paths apart: going from "a.glb" to "b.glb", "a.glb#Body" becomes
    // "b.glb#Body" but "a.glb2#Body" stays.
    if (name == old) name = path;
    else if (name.size() > old.size() && name.compare(0, old.size(), old) == 0 && name[old.size()] == '#')
      name = path + name.substr(old.size());
  };
  // Meshes, materials and textures are shared, and renaming one twice could go wrong: from "a" to
  // "a#1", "a#Body" would become "a#1#Body" and then "a#1#1#Body".
  std::vector<const void*> seen;
  auto once = [&](const void* p) {
    if (!p || std::find(seen.begin(), seen.end(), p) != seen.end()) return false;
    seen.push_back(p);
    return true;
  };
  auto meshNames = [&](Mesh* mesh) {
    if (!once(mesh)) return;
    rename(mesh->name);
    for (const auto& mat : mesh->defaultMaterials) {
      if (!once(mat.get())) continue;
      rename(mat->name);
      if (mat->mainTexture && once(mat->mainTexture.get())) rename(mat->mainTexture->name);
    }
  };
  rename(model.path);
  for (Model::Node& n : model.nodes) meshNames(n.mesh.get());
  meshNames(model.merged.get());
}

}  // namespace updraft
