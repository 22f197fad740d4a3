#pragma once
// A per-scene engine service (physics world, renderer, UI, animation) that
// the frame loop calls at its fixed points. Systems run in ascending `order`.
namespace updraft {

class Scene;

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual int order() const { return 0; }
  // Platform events and input, before Start.
  virtual void BeginTick(Scene&) {}
  // One fixed physics step of `dt` scaled seconds.
  virtual void FixedStep(Scene&, float dt) {}
  // After every Update, before LateUpdate (animation).
  virtual void AfterUpdate(Scene&) {}
  // After every LateUpdate (constraints).
  virtual void AfterLateUpdate(Scene&) {}
  // Drawing, only on ticks that render.
  virtual void Render(Scene&) {}
  // Just before destroyed objects are removed (they are still readable).
  virtual void BeforeSweep(Scene&) {}
};

}  // namespace updraft
