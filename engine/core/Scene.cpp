#include "engine/core/Scene.h"

#include <algorithm>
#include <atomic>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/FieldCopy.h"
#include "engine/io/Resources.h"
#include "engine/input/Input.h"

namespace updraft {

namespace {
Scene* g_active = nullptr;
StaticReset reset_([] { g_active = nullptr; });

// Serial of the routine pass under way; a routine records it when it waits,
// so that a routine never resumes twice in one pass.
uint64_t g_routinePass = 0;
}  // namespace

Scene* Scene::Active() { return g_active; }
void Scene::SetActive(Scene* scene) { g_active = scene; }

namespace {
// Never reset (StaticState): a scene made after a reset must not share a
// serial with one from before it.
std::atomic<uint64_t> g_lastSceneSerial{0};
}  // namespace

Scene::Scene() : serial_(++g_lastSceneSerial) {
  if (!g_active) g_active = this;
}

Scene::~Scene() {
  // Everything still here gets its OnDisable and OnDestroy, as at the end of a frame.
  for (auto& o : objects_)
    if (o && !o->transform().parent() && !o->IsDestroyed()) {
      MarkDestroyed(o.get());
      destroyQueue_.push_back(o.get());
      sweepNeeded_ = true;
    }
  Sweep();
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  objects_.clear();
  retired_.clear();
  systems_.clear();
  if (g_active == this) g_active = nullptr;
}

// ---------------------------------------------------------------------------
// One tick. The frame order, the same for the window, the browser and the
// simulator:
//   1. asynchronous loads complete; platform events and input
//      (SceneSystem::BeginTick)
//   2. Start of components that have not started
//   3. one fixed physics step with its collision and trigger calls
//      (SceneSystem::FixedStep), then routines waiting for the physics step
//   4. Update of every enabled component, in creation order
//   5. animation (SceneSystem::AfterUpdate); routines waiting for the next
//      frame or for seconds
//   6. LateUpdate, then constraints (SceneSystem::AfterLateUpdate)
//   7. rendering, on ticks that render (SceneSystem::Render)
//   8. routines waiting for the end of the frame
//   9. objects destroyed during the tick are removed (OnDisable, OnDestroy)
// ---------------------------------------------------------------------------
void Scene::Tick(float realStep, bool render) { Tick(realStep, render, nullptr); }

bool Scene::Tick(float realStep, bool render, const std::function<bool()>& drawIf) {
  Time::BeginTick(realStep);
  Resources::CompletePending();
  Input::BeginTick();
  for (auto& s : systems_) s->BeginTick(*this);
  RunStarts();
  for (auto& s : systems_) s->FixedStep(*this, Time::deltaTime());
  ResumeRoutines(WaitKind::FixedStep);
  RunUpdates();
  for (auto& s : systems_) s->AfterUpdate(*this);
  ResumeRoutines(WaitKind::NextFrame);
  RunLateUpdates();
  for (auto& s : systems_) s->AfterLateUpdate(*this);
  if (render && drawIf && !drawIf()) render = false;
  if (render) {
    for (auto& s : systems_) s->Render(*this);
    Time::EndFrame();
  }
  ResumeRoutines(WaitKind::EndOfFrame);
  // What this tick removes is given back from the next tick on: the tick that
  // tears a level down already pays for building the next one.
  const size_t retiredEarlier = retired_.size();
  Sweep();
  FreeRetired(kRetiredFreedPerTick, retiredEarlier);
  return render;
}

void Scene::AddSystem(std::unique_ptr<SceneSystem> sys, std::type_index type) {
  systemsByType_[type] = sys.get();
  systems_.push_back(std::move(sys));
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// ---------------------------------------------------------------------------
// Objects and their lifecycle
// ---------------------------------------------------------------------------
GameObject* Scene::CreateDormant(std::string name, Transform* parent) {
  auto go = std::make_unique<GameObject>(this, std::move(name));
  GameObject* raw = go.get();
  raw->slot_ = objects_.size();
  objects_.push_back(std::move(go));
  if (parent) {
    raw->transform_.parent_ = &parent->gameObject().transform();
    parent->children_.push_back(&raw->transform_);
    raw->transform_.MarkDirty();
  }
  return raw;
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
  GameObject* go = CreateDormant(std::move(name), parent);
  if (!isTemplateStore) Wake(go);
  return go;
}

void Scene::Wake(GameObject* root) {
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    go->dormant_ = false;
    for (auto* c : go->transform_.children_) stack.push_back(&c->gameObject());
  }
  RefreshTree(root);
}

void Scene::Register(Component* c) {
  c->order_ = nextOrder_++;
  if (c->wantsUpdate_) updates_.push_back(c);
  if (c->wantsLateUpdate_) lateUpdates_.push_back(c);
}

void Scene::SetLive(Component* c, bool live) {
  if (live == c->live_ || isTemplateStore) return;
  c->live_ = live;
  if (live) {
    c->OnEnable();
    if (!c->started_) pendingStart_.push_back(c);
  } else {
    c->OnDisable();
  }
}

void Scene::RefreshTree(GameObject* go) {
  if (isTemplateStore) return;
  Transform* parent = go->transform_.parent_;
  bool parentActive = parent ? parent->gameObject().activeInHierarchy_ : true;
  bool active = go->activeSelf_ && parentActive && !go->dormant_ && !go->IsDestroyed();
  if (active != go->activeInHierarchy_) {
    go->activeInHierarchy_ = active;
    // Index loops: a callback may add components or children.
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->IsDestroyed()) continue;
      if (active) {
        if (!c->awake_) {
          c->awake_ = true;
          c->Awake();
        }
        if (c->enabled_ && go->activeInHierarchy_ && !c->IsDestroyed()) SetLive(c, true);
      } else {
        SetLive(c, false);
      }
      if (go->activeInHierarchy_ != active) return;  // a callback flipped it back
    }
  }
  for (size_t i = 0; i < go->transform_.children_.size(); ++i)
    RefreshTree(&go->transform_.children_[i]->gameObject());
}

void Scene::RunStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    std::sort(batch.begin(), batch.end(), [](Component* a, Component* b) { return a->order_ < b->order_; });
    for (Component* c : batch) {
      if (c->started_ || !c->live_ || c->IsDestroyed()) continue;
      c->started_ = true;
      c->Start();
    }
  }
}

void Scene::RunUpdates() {
  const size_t n = updates_.size();  // components added during Update wait a tick
  for (size_t i = 0; i < n; ++i) {
    Component* c = updates_[i];
    if (c->live_ && c->started_ && !c->updatesOff_ && !c->IsDestroyed()) c->Update();
  }
}

void Scene::RunLateUpdates() {
  const size_t n = lateUpdates_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = lateUpdates_[i];
    if (c->live_ && c->started_ && !c->IsDestroyed()) c->LateUpdate();
  }
}

void Scene::ApplicationPause(bool paused) {
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* go = objects_[i].get();
    if (!go) continue;
    for (size_t j = 0; j < go->components_.size(); ++j) {
      Component* c = go->components_[j].get();
      if (c->live_ && !c->IsDestroyed()) c->OnApplicationPause(paused);
    }
  }
}

void Scene::ApplicationQuit() {
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* go = objects_[i].get();
    if (!go) continue;
    for (size_t j = 0; j < go->components_.size(); ++j) {
      Component* c = go->components_[j].get();
      if (c->live_ && !c->IsDestroyed()) c->OnApplicationQuit();
    }
  }
}

std::vector<GameObject*> Scene::Roots() const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && !o->transform_.parent_ && !o->IsDestroyed()) out.push_back(o.get());
  return out;
}

GameObject* Scene::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o && !o->IsDestroyed() && o->name == name) return o.get();
  return nullptr;
}

// ---------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------
void Scene::DestroyChildren(GameObject* parent) {
  if (!parent) return;
  Transform& t = parent->transform();
  for (int i = t.childCount() - 1; i >= 0; --i) Destroy(&t.GetChild(i)->gameObject());
}

void Scene::Destroy(GameObject* object) {
  if (!object || object->IsDestroyed()) return;
  MarkDestroyed(object);
  destroyQueue_.push_back(object);
  sweepNeeded_ = true;
}

void Scene::Destroy(Component* component) {
  if (!component || component->IsDestroyed()) return;
  component->destroyed_ = true;
  componentDestroyQueue_.push_back(component);
  sweepNeeded_ = true;
}

void Scene::MarkDestroyed(GameObject* go) {
  if (!go->destroyed_) ++marked_;
  go->destroyed_ = true;
  go->transform_.destroyed_ = true;
  for (auto& c : go->components_) c->destroyed_ = true;
  for (auto* child : go->transform_.children_) MarkDestroyed(&child->gameObject());
}

void Scene::Retire(std::unique_ptr<GameObject> go) {
  static_cast<Object&>(*go).handle_->target = nullptr;
  static_cast<Object&>(go->transform_).handle_->target = nullptr;
  for (auto& c : go->components_) static_cast<Object&>(*c).handle_->target = nullptr;
  retired_.push_back(std::move(go));
}

void Scene::CloseUpObjects() {
  std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return !o; });
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  holes_ = 0;
}

void Scene::FreeRetired(size_t count, size_t upTo) {
  const size_t limit = std::min(upTo, retired_.size());
  const size_t n = limit > retiredFreed_ ? std::min(count, limit - retiredFreed_) : 0;
  for (size_t i = 0; i < n; ++i) retired_[retiredFreed_ + i].reset();
  retiredFreed_ += n;
  if (retiredFreed_ == retired_.size()) {
    retired_.clear();
    retiredFreed_ = 0;
  }
}

// Depth-first, parent before children; skips what is already collected.
void Scene::CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  if (go->swept_) return;
  go->swept_ = true;
  out.push_back(go);
  for (auto* child : go->transform_.children_) CollectTree(&child->gameObject(), out);
}

void Scene::Sweep() {
  // Destroying from OnDisable or OnDestroy is honoured in the same sweep, in
  // a further round.
  for (int round = 0; round < 16 && sweepNeeded_; ++round) {
    sweepNeeded_ = false;
    for (auto& s : systems_) s->BeforeSweep(*this);

    std::vector<Component*> doomedComponents;
    doomedComponents.swap(componentDestroyQueue_);
    std::vector<GameObject*> roots;
    roots.swap(destroyQueue_);

    // Objects: a root whose ancestor is also going is removed with it. The
    // marks on the objects stand for sets: a level's rebuild removes
    // thousands at once.
    for (GameObject* r : roots) r->sweepRoot_ = true;
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots) {
      bool underDoomed = false;
      for (Transform* p = r->transform_.parent_; p && !underDoomed; p = p->parent_)
        underDoomed = p->gameObject().sweepRoot_;
      if (!underDoomed) CollectTree(r, doomed);
    }
    for (GameObject* r : roots) r->sweepRoot_ = false;
    // A marked object moved out of its marked tree before the sweep goes too
    // (only worth looking for when the trees did not hold every marked one).
    size_t markedTaken = 0;
    for (GameObject* go : doomed) markedTaken += go->destroyed_ ? 1 : 0;
    if (!roots.empty() && markedTaken < marked_) {
      for (auto& o : objects_)
        if (o && o->IsDestroyed() && !o->swept_) CollectTree(o.get(), doomed);
      marked_ = 0;  // every marked object is taken now
    } else {
      marked_ -= std::min(marked_, markedTaken);
    }
    // Children added under a marked object during the frame go with it.
    for (GameObject* go : doomed) {
      go->destroyed_ = true;
      go->transform_.destroyed_ = true;
      for (auto& c : go->components_) {
        c->destroyed_ = true;
        doomedComponents.push_back(c.get());
      }
    }

    // Index loops: OnDisable and OnDestroy may destroy more (next round).
    for (size_t i = 0; i < doomedComponents.size(); ++i) {
      Component* c = doomedComponents[i];
      if (c->live_) {
        c->live_ = false;
        c->OnDisable();
      }
    }
    for (size_t i = 0; i < doomedComponents.size(); ++i) {
      Component* c = doomedComponents[i];
      if (c->awake_) {
        c->awake_ = false;
        c->OnDestroy();
      }
    }
    // Their routines end: one pass over the routines for every removed
    // component at once (each is marked destroyed by now), not one a
    // component (a level's teardown removes thousands).
    if (!doomedComponents.empty()) {
      for (auto& r : routines_) {
        auto h = r.owner.lock();
        auto* owner = h ? static_cast<Component*>(h->target) : nullptr;
        if (!h || (owner && owner->IsDestroyed())) r.stopped = true;
      }
    }

    auto gone = [&](Component* c) { return c->destroyed_ && c->owner_ && !c->live_ && !c->awake_; };
    std::erase_if(updates_, gone);
    std::erase_if(lateUpdates_, gone);
    std::erase_if(pendingStart_, gone);

    // Lone components leave their (surviving) objects.
    for (Component* c : doomedComponents) {
      GameObject* go = c->owner_;
      if (go->IsDestroyed()) continue;
      std::erase_if(go->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    // Off their parents: a surviving parent loses all its removed children
    // in one pass (one at a time costs the square of a holder's children).
    std::vector<Transform*> keptParents;
    for (GameObject* go : doomed) {
      go->activeInHierarchy_ = false;
      Transform* parent = go->transform_.parent_;
      go->transform_.DropParent();
      if (parent && !parent->gameObject().swept_ && !parent->gameObject().sweepRoot_) {
        parent->gameObject().sweepRoot_ = true;  // listed once
        keptParents.push_back(parent);
      }
    }
    for (Transform* parent : keptParents) {
      parent->gameObject().sweepRoot_ = false;
      std::erase_if(parent->children_, [](const Transform* child) { return child->gameObject().swept_; });
    }
    // Only what this round collected: objects marked from OnDisable or
    // OnDestroy above wait for their own round.
    // Every Ref to them reads empty from here on, as if they were freed; the
    // memory itself goes back over the next ticks (a level's rebuild removes
    // thousands of objects, whose freeing alone would weigh on its frame).
    // They leave the list in its order either way: a few by their slots
    // (sorted), many by one pass over it.
    if (!doomed.empty()) {
      bool bySlots = doomed.size() * 8 < objects_.size();
      for (size_t i = 0; bySlots && i < doomed.size(); ++i) {
        const size_t slot = doomed[i]->slot_;
        bySlots = slot < objects_.size() && objects_[slot].get() == doomed[i];
      }
      if (bySlots) {
        std::vector<size_t> slots;
        slots.reserve(doomed.size());
        for (GameObject* go : doomed) slots.push_back(go->slot_);
        std::sort(slots.begin(), slots.end());
        for (size_t slot : slots) Retire(std::move(objects_[slot]));
        holes_ += slots.size();
        if (holes_ * 2 > objects_.size()) CloseUpObjects();
      } else {
        for (auto& o : objects_)
          if (o && o->swept_) Retire(std::move(o));
        CloseUpObjects();
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Templates
// ---------------------------------------------------------------------------
GameObject* Scene::CopyTree(const GameObject& src, Transform* parent, std::unordered_map<const Object*, Object*>& map,
                            std::vector<std::pair<const Component*, Component*>>& pairs, const GameObject* skip) {
  GameObject* dst = CreateDormant(src.name, parent);
  dst->tag = src.tag;
  dst->layer = src.layer;
  dst->activeSelf_ = src.activeSelf_;
  dst->transform_.localPosition_ = src.transform_.localPosition_;
  dst->transform_.localRotation_ = src.transform_.localRotation_;
  dst->transform_.localScale_ = src.transform_.localScale_;
  dst->transform_.MarkDirty();
  map[&src] = dst;
  map[&src.transform_] = &dst->transform_;
  for (auto& c : src.components_) {
    if (c->IsDestroyed()) continue;
    auto copy = ComponentRegistry::CreateSameType(*c);
    if (!copy) {
      Log::Error("Instantiate: component type {} is not registered; left out of {}", c->TypeName(), src.name);
      continue;
    }
    copy->enabled_ = c->enabled_;
    Component* raw = copy.get();
    dst->Attach(std::move(copy), false);
    map[c.get()] = raw;
    pairs.emplace_back(c.get(), raw);
  }
  // The copy's own root may sit inside the original (copying an object under
  // one of its own children): it is not part of what is copied.
  if (!skip) skip = dst;
  const size_t n = src.transform_.children_.size();
  for (size_t i = 0; i < n; ++i) {
    const GameObject& child = src.transform_.children_[i]->gameObject();
    if (child.IsDestroyed() || &child == skip) continue;
    CopyTree(child, &dst->transform_, map, pairs, skip);
  }
  return dst;
}

void Scene::AttachDormant(GameObject* go, std::unique_ptr<Component> c) { go->Attach(std::move(c), false); }

GameObject* Scene::CopyAndRemap(const GameObject& original, Transform* parent) {
  std::unordered_map<const Object*, Object*> map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  GameObject* root = CopyTree(original, parent, map, pairs, nullptr);
  for (auto& [src, dst] : pairs) CopyFields(*src, *dst, map);
  return root;
}

GameObject* Scene::InstantiateDormant(const GameObject& original, Transform* parent) {
  return CopyAndRemap(original, parent);
}

GameObject* Scene::Instantiate(const GameObject& original, Transform* parent) {
  Scene& target = parent ? parent->gameObject().scene() : *this;
  GameObject* root = target.CopyAndRemap(original, parent);
  if (!target.isTemplateStore) target.Wake(root);
  return root;
}

GameObject* Scene::Instantiate(const GameObject& original, Vec3 position, const Quat& rotation, Transform* parent) {
  Scene& target = parent ? parent->gameObject().scene() : *this;
  GameObject* root = target.CopyAndRemap(original, parent);
  root->transform().SetPositionAndRotation(position, rotation);
  if (!target.isTemplateStore) target.Wake(root);
  return root;
}

GameObject* Scene::InstantiatePlaced(const GameObject& original, Transform* parent,
                                     const std::function<void(GameObject&)>& place) {
  Scene& target = parent ? parent->gameObject().scene() : *this;
  GameObject* root = target.CopyAndRemap(original, parent);
  if (place) place(*root);
  if (!target.isTemplateStore) target.Wake(root);
  return root;
}

// ---------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------
void detail::WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = kind;
  if (kind == WaitKind::Seconds) p.until = Time::time() + seconds;
  if (kind == WaitKind::RealSeconds) p.until = Time::realtimeSinceStartup() + seconds;
  p.tick = Time::tickCount();
  p.pass = g_routinePass;
}

RoutineId Scene::StartRoutine(Component* owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return 0;
  RoutineId id = ++nextRoutine_;
  routines_.push_back(RunningRoutine{id, h, owner ? std::weak_ptr<ObjectHandle>(owner->Handle()) : std::weak_ptr<ObjectHandle>(), false});
  // Run to the first wait at once. Look the entry up by id afterwards: the
  // routine may have started others and moved the list.
  h.promise().wait = WaitKind::None;
  h.resume();
  if (h.done()) {
    h.destroy();
    for (auto& r : routines_)
      if (r.id == id) {
        r.handle = nullptr;
        r.stopped = true;
      }
  }
  return id;
}

void Scene::StopRoutine(RoutineId id) {
  for (auto& r : routines_)
    if (r.id == id) r.stopped = true;
}

void Scene::StopRoutinesOf(const Component* owner) {
  for (auto& r : routines_) {
    auto h = r.owner.lock();
    if (!h || h->target == owner) r.stopped = true;
  }
}

bool Scene::Resume(RunningRoutine& r) {
  auto owner = r.owner.lock();
  auto* c = owner ? static_cast<Component*>(owner->target) : nullptr;
  if (!c || c->IsDestroyed() || !c->gameObject().activeInHierarchy()) {
    r.stopped = true;
    return false;
  }
  r.handle.promise().wait = WaitKind::None;
  r.handle.resume();
  if (r.handle.done()) r.stopped = true;
  return true;
}

void Scene::ResumeRoutines(WaitKind kind) {
  ++g_routinePass;
  const uint64_t pass = g_routinePass;
  const int64_t tick = Time::tickCount();
  for (size_t i = 0; i < routines_.size(); ++i) {
    if (routines_[i].stopped) continue;
    auto& p = routines_[i].handle.promise();
    if (p.pass >= pass) continue;
    bool due = false;
    switch (p.wait) {
      case WaitKind::NextFrame: due = kind == WaitKind::NextFrame && p.tick < tick; break;
      case WaitKind::FixedStep: due = kind == WaitKind::FixedStep && p.tick < tick; break;
      case WaitKind::EndOfFrame: due = kind == WaitKind::EndOfFrame; break;
      case WaitKind::Seconds: due = kind == WaitKind::NextFrame && Time::time() >= p.until; break;
      case WaitKind::RealSeconds: due = kind == WaitKind::NextFrame && Time::realtimeSinceStartup() >= p.until; break;
      case WaitKind::None: break;
    }
    if (!due) continue;
    RunningRoutine copy = routines_[i];  // resuming may grow the list
    Resume(copy);
    for (auto& r : routines_)
      if (r.id == copy.id) r.stopped = r.stopped || copy.stopped;
  }
  std::erase_if(routines_, [](RunningRoutine& r) {
    if (r.stopped && r.handle) r.handle.destroy();
    return r.stopped;
  });
}

// ---------------------------------------------------------------------------
namespace {
Scene* TargetScene(Transform* parent) {
  Scene* s = parent ? &parent->gameObject().scene() : Scene::Active();
  if (!s) Log::Error("Instantiate: there is no active scene to copy into");
  return s;
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
  Scene* s = TargetScene(parent);
  return s ? s->Instantiate(original, parent) : nullptr;
}
GameObject* Instantiate(const GameObject& original, Vec3 position, const Quat& rotation, Transform* parent) {
  Scene* s = TargetScene(parent);
  return s ? s->Instantiate(original, position, rotation, parent) : nullptr;
}
void Destroy(GameObject* object) {
  if (object) object->scene().Destroy(object);
}
void Destroy(Component* component) {
  if (component) component->gameObject().scene().Destroy(component);
}

}  // namespace updraft
