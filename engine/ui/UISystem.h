#pragma once
// The scene's UI: lays out every canvas for the screen, lists the elements
// under a screen point and builds the frame's vertex list, all without GL;
// on ticks that render, with a GL context current, draws the list over the
// 3D scene (after the renderer, hence the order).
//
// Drawing order: canvases by sortingOrder, then in the order they were
// enabled; inside a canvas, depth first: an element before its children,
// children in their order. Hit testing takes the reverse (top first).
// Inactive objects, disabled graphics and elements whose group alpha is 0
// are neither drawn nor hit; raycastTarget false and groups that do not
// block raycasts take an element out of hit testing only.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/RectTransform.h"

namespace updraft {

class Canvas;
class Graphic;
class GameObject;
class UIRenderer;

struct RaycastResult {
  GameObject* gameObject = nullptr;
  Graphic* graphic = nullptr;
  int layer = 0;          // the object's layer ("UI" is 5)
  int depth = 0;          // position in drawing order (higher is on top)
  int sortingOrder = 0;   // of the element's canvas
  Vec2 screenPosition{0.0f};
};

struct UIElement {
  RectTransform* rect = nullptr;
  Graphic* graphic = nullptr;
  float alpha = 1.0f;
  bool hittable = true;
  int sortingOrder = 0;
};

class UISystem : public SceneSystem {
 public:
  static constexpr int kOrder = 1100;  // after the 3D renderer
  UISystem();
  ~UISystem() override;
  int order() const override { return kOrder; }
  void Render(Scene& scene) override;

  void Add(Canvas* c);
  void Remove(Canvas* c);
  uint64_t NextOrder() { return ++orderCounter_; }

  // The screen the UI is laid out for, in pixels: set here, else the size the
  // platform reports to Input.
  void SetScreenSize(Vec2 size) { screen_ = size; }
  void ClearScreenSize() { screen_.reset(); }
  Vec2 ScreenSize() const;

  void Layout();
  // Every hittable element under the point, top first (lays out first).
  void RaycastAll(Vec2 screenPoint, std::vector<RaycastResult>& out);
  // The vertex list of the last layout.
  const UIDrawList& BuildDrawList();
  const UIDrawList& drawList() const { return list_; }
  // A veil of one colour over the whole screen, under every canvas (alpha
  // 0, the default: none): what a start fades the world in from. It is drawn
  // but never hit.
  void SetVeil(Color c) { veil_ = c; }
  Color veil() const { return veil_; }
  // Quads of the last list that the canvases drew (the veil's not counted).
  size_t screenQuadCount() const { return list_.quadCount() - veilQuads_; }
  const std::vector<UIElement>& elements() const { return elements_; }
  // Draws the last vertex list with GL over the current viewport; false
  // (doing nothing) without a context.
  bool Draw();

 private:
  void LayoutNode(RectTransform& rt, const UIRect& parentRect, const UIFrame& parentFrame, float alpha,
                  bool blocks, bool interactable, bool visible, int sortingOrder, bool isRoot);
  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> roots_;
  std::vector<UIElement> elements_;
  UIDrawList list_;
  Color veil_{0.0f};
  size_t veilQuads_ = 0;
  std::optional<Vec2> screen_;
  std::unique_ptr<UIRenderer> renderer_;
  bool noContextLogged_ = false;
  uint64_t orderCounter_ = 0;
};

}  // namespace updraft
