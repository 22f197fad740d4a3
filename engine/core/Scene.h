#pragma once
// The scene: owns every game object and runs the frame.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneSystem.h"

namespace updraft {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene game code creates objects in and instantiates into.
  static Scene* Active();
  static void SetActive(Scene* scene);

  // A new, active root object (or under `parent`), live at once.
  GameObject* CreateObject(std::string name = "GameObject", Transform* parent = nullptr);
  // Marks an object and its subtree, or one component, for removal at the end
  // of the frame (see Object.h for what a marked object answers).
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Destroys every child of `parent` (last first), keeping the parent: how a
  // holder of built content is emptied. Nothing for a null parent.
  void DestroyChildren(GameObject* parent);

  // Deep-copies a template tree under `parent` (local values kept). References
  // into the template point at the copies; others are kept. The copies wake
  // and enable inside the call; an inactive template root copies inactive.
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Vec3 position, const Quat& rotation,
                          Transform* parent = nullptr);
  // The same, with `place` run on the copy before it wakes: what the copy
  // holds (colliders above all) starts where it is put instead of joining
  // the physics world at the template's pose and moving there afterwards.
  GameObject* InstantiatePlaced(const GameObject& original, Transform* parent,
                                const std::function<void(GameObject&)>& place);

  // One pass of the frame order; renders when `render` is true. The one
  // function a platform loop (window, browser, simulator) calls per tick.
  void Tick(float realStep, bool render);
  // The same with the drawing asked for: a tick that would render asks
  // `drawIf` once the frame's state is final (after LateUpdate and the
  // constraints, where rendering starts) and renders only if it says so.
  // Returns whether the tick rendered.
  bool Tick(float realStep, bool render, const std::function<bool()>& drawIf);

  void ApplicationPause(bool paused);
  void ApplicationQuit();

  // For loaders: objects made dormant get no lifecycle calls until Wake,
  // which wakes and enables the whole tree.
  void Wake(GameObject* root);
  GameObject* CreateDormant(std::string name, Transform* parent);
  void AttachDormant(GameObject* go, std::unique_ptr<Component> c);
  GameObject* InstantiateDormant(const GameObject& original, Transform* parent);

  // Every root object in creation order.
  std::vector<GameObject*> Roots() const;
  GameObject* Find(std::string_view name) const;  // first live object with this name
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (o && !o->IsDestroyed() && o->activeInHierarchy())
        for (auto& c : o->components())
          if (auto* t = ComponentCast<T>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindObjectOfType() const {
    auto all = FindObjectsOfType<T>();
    return all.empty() ? nullptr : all.front();
  }
  size_t objectCount() const { return objects_.size() - holes_; }

  // Systems: one of each type per scene, made on first request.
  // Each type remembers the last scene it was found in (by the scene's serial,
  // never reused, so a new scene at an old one's address is not mistaken for
  // it): physics queries ask for their world many times a tick.
  template <class T>
  T& GetOrAddSystem() {
    SystemCache<T>& cache = CacheOf<T>();
    if (cache.scene == serial_) return *cache.system;
    T* raw;
    auto it = systemsByType_.find(typeid(T));
    if (it != systemsByType_.end()) {
      raw = static_cast<T*>(it->second);
    } else {
      auto sys = std::make_unique<T>();
      raw = sys.get();
      AddSystem(std::move(sys), typeid(T));
    }
    cache = {serial_, raw};
    return *raw;
  }
  template <class T>
  T* GetSystem() const {
    SystemCache<T>& cache = CacheOf<T>();
    if (cache.scene == serial_) return cache.system;
    auto it = systemsByType_.find(typeid(T));
    if (it == systemsByType_.end()) return nullptr;
    cache = {serial_, static_cast<T*>(it->second)};
    return cache.system;
  }

  // Routines (see Routine.h).
  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component* owner);
  // Routines still running (finished and stopped ones are not counted).
  size_t routineCount() const {
    size_t n = 0;
    for (auto& r : routines_) n += r.stopped ? 0 : 1;
    return n;
  }

  // A scene that only holds templates never runs lifecycle calls.
  bool isTemplateStore = false;

 private:
  friend class GameObject;
  friend class Component;
  struct RunningRoutine {
    RoutineId id;
    Routine::Handle handle;
    std::weak_ptr<ObjectHandle> owner;
    bool stopped = false;
  };

  void AddSystem(std::unique_ptr<SceneSystem> sys, std::type_index type);
  void Register(Component* c);
  void SetLive(Component* c, bool live);
  void RefreshTree(GameObject* go);
  void MarkDestroyed(GameObject* go);
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void ResumeRoutines(WaitKind kind);
  bool Resume(RunningRoutine& r);
  void Sweep();
  void RemoveTree(GameObject* go);
  static void CollectTree(GameObject* go, std::vector<GameObject*>& out);
  // Removed objects: out of the scene and unreachable through any Ref at
  // once, their memory freed a slice a tick, oldest first.
  static constexpr size_t kRetiredFreedPerTick = 256;
  void Retire(std::unique_ptr<GameObject> go);
  // Frees up to `count` of the first `upTo` retired objects.
  void FreeRetired(size_t count, size_t upTo);
  GameObject* CopyTree(const GameObject& src, Transform* parent,
                       std::unordered_map<const Object*, Object*>& map,
                       std::vector<std::pair<const Component*, Component*>>& pairs, const GameObject* skip);
  GameObject* CopyAndRemap(const GameObject& original, Transform* parent);

  // Creation order. A sweep that removes a few objects leaves their slots
  // empty instead of moving every later one down; the list is closed up once
  // half of it is holes (or a sweep removes many).
  std::vector<std::unique_ptr<GameObject>> objects_;
  size_t holes_ = 0;
  // Objects marked for removal that no sweep has taken yet: when every one
  // of them hangs under a queued root, the sweep need not look through all
  // objects for marked ones moved out from under their roots.
  size_t marked_ = 0;
  void CloseUpObjects();
  std::vector<std::unique_ptr<GameObject>> retired_;
  size_t retiredFreed_ = 0;  // retired_[0 .. retiredFreed_) are freed
  std::vector<Component*> updates_;      // creation order
  std::vector<Component*> lateUpdates_;  // creation order
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  std::unordered_map<std::type_index, SceneSystem*> systemsByType_;
  std::vector<RunningRoutine> routines_;
  RoutineId nextRoutine_ = 0;
  uint64_t nextOrder_ = 0;
  const uint64_t serial_;  // unique to this scene for the whole run
  template <class T>
  struct SystemCache {
    uint64_t scene = 0;  // no scene has serial 0
    T* system = nullptr;
  };
  template <class T>
  static SystemCache<T>& CacheOf() {
    thread_local SystemCache<T> cache;
    return cache;
  }
  bool sweepNeeded_ = false;
};

// Shorthands for the active scene.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Vec3 position, const Quat& rotation, Transform* parent = nullptr);
void Destroy(GameObject* object);
void Destroy(Component* component);

}  // namespace updraft
