#pragma once
// The renderer as a scene system. Each tick it simulates particles (after
// Update) and lays down trail points (after LateUpdate); on ticks that render,
// with a context attached (RenderContext), it draws the scene from the main
// camera into the framebuffer: shadow map, sky, opaque meshes instanced,
// transparent things and effects. The order of a frame is written once,
// beside GLRenderer::DrawScene in GLFrame.cpp.
//
// GL state left behind for systems that draw later (UI, order > kOrder):
// framebuffer 0 bound, viewport the whole drawable, depth test off, depth
// writes on, face culling off, blending on with SRC_ALPHA /
// ONE_MINUS_SRC_ALPHA, no program, no vertex array, no array buffer, texture
// unit 0 active with no texture bound; the colour buffer holds the scene and
// the depth buffer the scene's depth.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"

namespace updraft {

class MeshRenderer;
class LineRenderer;
class TrailRenderer;
class ParticleSystem;
class Camera;

struct RenderStats {
  int drawCalls = 0;          // glDraw* calls of the last rendered frame
  int triangles = 0;
  int visibleRenderers = 0;   // mesh renderers inside the view
  int culledRenderers = 0;    // mesh renderers outside it
  int shadowCasters = 0;
  int shadowReceivers = 0;    // renderers in view drawn with the shadow lookup
  int instancedBatches = 0;   // draws that covered more than one object
  int particles = 0;
};

class RenderSystem : public SceneSystem {
 public:
  static constexpr int kOrder = 1000;
  static RenderSystem& Of(Scene& scene) { return scene.GetOrAddSystem<RenderSystem>(); }

  int order() const override { return kOrder; }
  void BeginTick(Scene& scene) override;
  void AfterUpdate(Scene& scene) override;
  void AfterLateUpdate(Scene& scene) override;
  void Render(Scene& scene) override;

  void Add(MeshRenderer* r) {
    DropLeavingMeshes();
    meshes_.push_back(r);
  }
  // Taken out of the list the next time it is read or grows, all at once: a
  // level's rebuild disables a thousand renderers in one go.
  void Remove(MeshRenderer* r) { leavingMeshes_.push_back(r); }
  void Add(LineRenderer* r) { lines_.push_back(r); }
  void Remove(LineRenderer* r) { Erase(lines_, r); }
  void Add(TrailRenderer* r) { trails_.push_back(r); }
  void Remove(TrailRenderer* r) { Erase(trails_, r); }
  void Add(ParticleSystem* p) { particles_.push_back(p); }
  void Remove(ParticleSystem* p) { Erase(particles_, p); }

  const std::vector<MeshRenderer*>& meshRenderers() const {
    DropLeavingMeshes();
    return meshes_;
  }
  const std::vector<LineRenderer*>& lineRenderers() const { return lines_; }
  const std::vector<TrailRenderer*>& trailRenderers() const { return trails_; }
  const std::vector<ParticleSystem*>& particleSystems() const { return particles_; }

  // The camera this scene is drawn from: the main camera when it belongs to
  // this scene, else the first enabled camera in it.
  Camera* ViewCamera(Scene& scene) const;
  const RenderStats& stats() const { return stats_; }
  // Frames drawn with a context attached.
  int64_t framesDrawn() const { return framesDrawn_; }

  // Whether frames show the 3D world (on by default). Off, a frame is only
  // cleared to the backdrop colour: no mesh, sky or effect is drawn and so no
  // shader of theirs is readied, which is how a start shows its first screens
  // before the world's programs are built.
  void SetWorldShown(bool on) { worldShown_ = on; }
  bool worldShown() const { return worldShown_; }
  // The one colour that stands for the world behind the screens while it is
  // not shown (and veils it as it comes in): the horizon of the scene's
  // gradient sky, else the camera's background colour.
  static Color BackdropColor(const Camera* camera);

  // Whether particles are simulated and trails sampled each tick (on by
  // default, headless too), and motion that is only seen (a coin's spin, the
  // camera's framing, the backdrop following it, the leader's crown) is made. A run that will never draw a frame (the headless simulator's races)
  // turns it off: effects are the look of a race, never its outcome (they
  // draw from generators of their own and no rule reads them). Back on after
  // StaticState::ResetAll.
  static void SetEffectsStepped(bool on);
  static bool effectsStepped();

 private:
  template <class T>
  static void Erase(std::vector<T*>& v, T* x) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == x) {
        v.erase(v.begin() + static_cast<long>(i));
        return;
      }
  }
  void DropLeavingMeshes() const {
    if (leavingMeshes_.empty()) return;
    std::sort(leavingMeshes_.begin(), leavingMeshes_.end());
    std::erase_if(meshes_, [this](MeshRenderer* r) {
      return std::binary_search(leavingMeshes_.begin(), leavingMeshes_.end(), r);
    });
    leavingMeshes_.clear();
  }
  // In the order they were enabled (what draws first among equals).
  mutable std::vector<MeshRenderer*> meshes_;
  mutable std::vector<MeshRenderer*> leavingMeshes_;
  std::vector<LineRenderer*> lines_;
  std::vector<TrailRenderer*> trails_;
  std::vector<ParticleSystem*> particles_;
  RenderStats stats_;
  int64_t framesDrawn_ = 0;
  bool worldShown_ = true;
};

}  // namespace updraft
