/*
 * Builds GameObjects from JSON documents, either straight into a scene or as template roots kept
 * in a store scene of their own. Both loaders make a FileContext, pass object entries to
 * BuildObject, which recurses through children and calls LoadTemplate for entries that name a
 * template, and then run ResolveRefs once the ids of the file are known. Objects are built
 * dormant; LoadSceneFile wakes its roots as the last step, while template roots stay dormant.
 */
#include "engine/io/SceneFile.h"

#include <memory>
#include <set>
#include <unordered_map>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"

namespace updraft {
namespace {

// The pointers in roots lead into objects held by store, so the two are emptied together. The
// loading set holds the paths on the current chain of nested loads, which is how LoadTemplate
// notices a cycle.
struct TemplateState {
  std::unique_ptr<Scene> store;
  std::unordered_map<std::string, GameObject*> roots;
  std::set<std::string> loading;
};
TemplateState& T() {
  static TemplateState t;
  return t;
}
StaticReset reset_([] { ClearTemplates(); });

// Lives for one load of one file. Ids are looked up only in this map, so a nested template may use
// the same numbers as the file that places it.
struct FileContext {
  Scene& scene;
  std::string file;
  std::unordered_map<int, GameObject*> ids;
  std::vector<PendingRef> refs;
  int errors = 0;
};

bool AllNumbers(const Json& j, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (const Json& e : j)
    if (!e.is_number()) return false;
  return true;
}

// A [x, y, z] value of an object entry; anything else is logged and the
// current value kept.
Vec3 ReadVec3(const Json& j, Vec3 current, const char* key, GameObject* go, FileContext& ctx) {
  if (AllNumbers(j, 3)) return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
  Log::Error("{}: object \"{}\" field \"{}\" should be [x, y, z]", ctx.file, go->name, key);
  ++ctx.errors;
  return current;
}

// Euler degrees [x, y, z] or a quaternion [x, y, z, w].
Quat ReadRotation(const Json& j, Quat current, GameObject* go, FileContext& ctx) {
  // The file stores w last, while the constructor takes it first, hence j[3] in front. The entry
  // need not have unit length: [0, 1, 0, 1] becomes about (0, 0.707, 0, 0.707), a quarter turn
  // about y.
  if (AllNumbers(j, 4)) return glm::normalize(Quat(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
  if (AllNumbers(j, 3)) return math::Euler(Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
  Log::Error("{}: object \"{}\" field \"rotation\" should be [x, y, z] or [x, y, z, w]", ctx.file, go->name);
  ++ctx.errors;
  return current;
}

// Serves new objects and template copies alike, so a missing field leaves what the object already
// has. The name is set first because the later error messages quote it. A name, tag, active flag
// or id of the wrong JSON type is passed over without a log entry.
void ApplyObjectFields(const Json& j, GameObject* go, FileContext& ctx) {
  if (auto it = j.find("name"); it != j.end() && it->is_string()) go->name = it->get<std::string>();
  if (auto it = j.find("tag"); it != j.end() && it->is_string()) go->tag = it->get<std::string>();
  if (auto it = j.find("layer"); it != j.end()) {
    if (it->is_number_integer() && it->get<int64_t>() >= 0 && it->get<int64_t>() < Layers::kCount) {
      go->layer = it->get<int>();
    } else if (it->is_number_integer()) {
      Log::Error("{}: object \"{}\" layer {} is outside 0..{}", ctx.file, go->name, it->get<int64_t>(), Layers::kCount - 1);
      ++ctx.errors;
    } else if (it->is_string()) {
      int l = Layers::NameToLayer(it->get<std::string>());
      if (l < 0) {
        Log::Error("{}: object \"{}\" names unknown layer \"{}\"", ctx.file, go->name, it->get<std::string>());
        ++ctx.errors;
      } else {
        go->layer = l;
      }
    }
  }
  Transform& t = go->transform();
  if (auto it = j.find("position"); it != j.end())
    t.SetLocalPosition(ReadVec3(*it, t.localPosition(), "position", go, ctx));
  if (auto it = j.find("rotation"); it != j.end()) t.SetLocalRotation(ReadRotation(*it, t.localRotation(), go, ctx));
  if (auto it = j.find("scale"); it != j.end()) t.SetLocalScale(ReadVec3(*it, t.localScale(), "scale", go, ctx));
  if (auto it = j.find("active"); it != j.end() && it->is_boolean()) go->SetActive(it->get<bool>());
  if (auto it = j.find("id"); it != j.end() && it->is_number_integer()) {
    int id = it->get<int>();
    if (!ctx.ids.emplace(id, go).second) {
      Log::Error("{}: object \"{}\" repeats id {}; references keep the first", ctx.file, go->name, id);
      ++ctx.errors;
    }
  }
}

GameObject* BuildObject(const Json& j, Transform* parent, FileContext& ctx);

// Only the override fields are read here: "components" and "children" beside "template" have no
// effect. An id in the entry names this copy and belongs to the placing file.
GameObject* BuildFromTemplate(const Json& j, Transform* parent, FileContext& ctx) {
  std::string path = j["template"].is_string() ? j["template"].get<std::string>() : "";
  GameObject* source = LoadTemplate(path);
  if (!source) {
    Log::Error("{}: template \"{}\" could not be loaded", ctx.file, path);
    ++ctx.errors;
    return nullptr;
  }
  GameObject* go = ctx.scene.InstantiateDormant(*source, parent);
  ApplyObjectFields(j, go, ctx);
  return go;
}

GameObject* BuildObject(const Json& j, Transform* parent, FileContext& ctx) {
  if (!j.is_object()) {
    Log::Error("{}: an object entry must be a JSON object", ctx.file);
    ++ctx.errors;
    return nullptr;
  }
  if (j.contains("template")) return BuildFromTemplate(j, parent, ctx);
  GameObject* go = ctx.scene.CreateDormant("GameObject", parent);
  ApplyObjectFields(j, go, ctx);
  if (auto it = j.find("components"); it != j.end() && it->is_array()) {
    for (const Json& cj : *it) {
      std::string type = cj.is_object() && cj.contains("type") && cj["type"].is_string() ? cj["type"].get<std::string>() : "";
      auto c = ComponentRegistry::Create(type);
      if (!c) {
        Log::Error("{}: object \"{}\" has unknown component type \"{}\"", ctx.file, go->name, type);
        ++ctx.errors;
        continue;
      }
      if (auto e = cj.find("enabled"); e != cj.end() && e->is_boolean()) c->SetEnabled(e->get<bool>());
      // References met while reading are queued in ctx.refs instead of followed at once, since
      // their target may come later in the file.
      JsonReader reader(cj, ctx.file + ": " + go->name + "/" + type, &ctx.refs);
      c->Visit(reader);
      ctx.errors += reader.errors();
      ctx.scene.AttachDormant(go, std::move(c));
    }
  }
  if (auto it = j.find("children"); it != j.end() && it->is_array())
    for (const Json& child : *it) BuildObject(child, &go->transform(), ctx);
  return go;
}

// A reference that fails is logged and skipped without touching its field, and the remaining ones
// are still resolved.
void ResolveRefs(FileContext& ctx) {
  for (auto& p : ctx.refs) {
    GameObject* go = nullptr;
    if (auto it = p.value.find("object"); it != p.value.end() && it->is_number_integer()) {
      auto found = ctx.ids.find(it->get<int>());
      if (found == ctx.ids.end()) {
        Log::Error("{}: reference to unknown object id {}", ctx.file, it->get<int>());
        ++ctx.errors;
        continue;
      }
      go = found->second;
    } else if (auto t = p.value.find("template"); t != p.value.end() && t->is_string()) {
      go = LoadTemplate(t->get<std::string>());
      if (!go) {
        Log::Error("{}: reference to missing template \"{}\"", ctx.file, t->get<std::string>());
        ++ctx.errors;
        continue;
      }
    } else {
      Log::Error("{}: reference {} needs an integer \"object\" or a string \"template\"", ctx.file, p.value.dump());
      ++ctx.errors;
      continue;
    }
    Object* target = p.resolve(go);
    if (!target) {
      Log::Error("{}: object \"{}\" lacks the component a reference asks for", ctx.file, go ? go->name : "?");
      ++ctx.errors;
      continue;
    }
    p.ref->Reset(target);
  }
}

}  // namespace

Scene& TemplateStore() {
  auto& t = T();
  if (!t.store) {
    // The active scene is noted before the store is constructed and put back afterwards, so that
    // creating the store does not change which scene is active.
    Scene* before = Scene::Active();
    t.store = std::make_unique<Scene>();
    t.store->isTemplateStore = true;
    Scene::SetActive(before == t.store.get() ? nullptr : before);
  }
  return *t.store;
}

void ClearTemplates() {
  auto& t = T();
  // The root pointers go before the scene that holds their objects. Pointers handed out by
  // LoadTemplate are invalid after this, and the next load starts a new store.
  t.roots.clear();
  t.loading.clear();
  t.store.reset();
}

GameObject* LoadTemplate(const std::string& path) {
  auto& t = T();
  if (auto it = t.roots.find(path); it != t.roots.end()) return it->second;
  // If A places B and B places A, the inner request for A ends here with null, and
  // BuildFromTemplate drops just that entry of B.
  if (t.loading.count(path)) {
    Log::Error("template \"{}\" contains itself", path);
    return nullptr;
  }
  auto doc = Resources::ReadDocument(path);
  if (!doc) return nullptr;
  if (doc->type != "Prefab") {
    Log::Error("{}: asset type is \"{}\", expected \"Prefab\"", doc->file, doc->type);
    return nullptr;
  }
  t.loading.insert(path);
  FileContext ctx{TemplateStore(), doc->file, {}, {}, 0};
  GameObject* root = BuildObject(doc->data, nullptr, ctx);
  ResolveRefs(ctx);
  t.loading.erase(path);
  // A failed build is not remembered, so the next request reads the document again.
  if (root) t.roots[path] = root;
  return root;
}

bool LoadSceneFile(Scene& scene, const std::string& path) {
  auto doc = Resources::ReadDocument(path);
  if (!doc) {
    Log::Error("scene \"{}\" could not be loaded", path);
    return false;
  }
  if (doc->type != "Scene" || !doc->data.contains("objects") || !doc->data["objects"].is_array()) {
    Log::Error("{}: a scene needs type \"Scene\" and a list \"objects\"", doc->file);
    return false;
  }
  FileContext ctx{scene, doc->file, {}, {}, 0};
  std::vector<GameObject*> roots;
  for (const Json& oj : doc->data["objects"])
    if (GameObject* go = BuildObject(oj, nullptr, ctx)) roots.push_back(go);
  ResolveRefs(ctx);
  // Waking waits until the whole file is built and its references are set, so code that runs on
  // waking can already follow them. Entries that failed to build do not turn the result false.
  for (GameObject* go : roots) scene.Wake(go);
  return true;
}

void RegisterCoreComponents() {}

}  // namespace updraft
