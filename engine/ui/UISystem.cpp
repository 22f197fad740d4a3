/*
 * Flattens the registered canvases into one draw-ordered list of elements, which is read forwards
 * to build quads and backwards to hit test. Layout refills that list; Render and RaycastAll call
 * it first, while BuildDrawList works from whatever the last Layout left. The list holds raw
 * pointers, so it is good only while those objects live.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/TextRow.h"
#include "engine/ui/UIRenderer.h"

namespace updraft {

UISystem::UISystem() = default;
UISystem::~UISystem() = default;

void UISystem::Add(Canvas* c) {
  if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
}

void UISystem::Remove(Canvas* c) { std::erase(canvases_, c); }

Vec2 UISystem::ScreenSize() const { return screen_ ? *screen_ : Input::ScreenSize(); }

void UISystem::Layout() {
  elements_.clear();
  // Root canvases: those with no canvas above them; nested ones lay out as
  // plain elements of their root.
  roots_.clear();
  // Only an ancestor whose canvas is enabled makes a canvas nested; under a disabled one it is
  // still laid out as a root.
  for (Canvas* c : canvases_) {
    if (c->IsDestroyed() || !c->isActiveAndEnabled()) continue;
    bool nested = false;
    for (Transform* t = c->transform().parent(); t && !nested; t = t->parent())
      if (RectTransform* rt = RectTransform::Of(t->gameObject()); rt && rt->canvas() && rt->canvas()->enabled()) nested = true;
    if (!nested) roots_.push_back(c);
  }
  std::stable_sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->enableOrder_ < b->enableOrder_;
  });
  const Vec2 screen = ScreenSize();
  for (Canvas* c : roots_) {
    // Layout works in canvas units and the frame turns them into pixels: at scale 2, a 1080 pixel
    // wide screen is 540 units wide.
    c->scale_ = Canvas::ScaleFor(screen, c->referenceResolution, c->matchWidthOrHeight);
    RectTransform& rt = c->rectTransform();
    // The canvas covers the screen whatever its anchors say.
    UIRect units{Vec2(0.0f), screen / c->scale_};
    LayoutNode(rt, units, UIFrame{Vec2(0.0f), Vec2(c->scale_)}, 1.0f, true, true, true, c->sortingOrder, true);
  }
}

void UISystem::LayoutNode(RectTransform& rt, const UIRect& parentRect, const UIFrame& parentFrame, float alpha,
                          bool blocks, bool interactable, bool visible, int sortingOrder, bool isRoot) {
  GameObject& go = rt.gameObject();
  if (!go.activeInHierarchy() || go.IsDestroyed()) return;
  UIRect r;
  if (isRoot) {
    r = parentRect;  // a root canvas: the whole screen
  } else {
    const Vec2 psize = parentRect.size();
    // Anchors are fractions of the parent, offsets are units added on top: in a parent spanning 0
    // to 400, anchors 0.25 and 0.75 with offsets 10 and -10 give 110 to 290.
    r.min = parentRect.min + psize * rt.anchorMin + rt.offsetMin();
    r.max = parentRect.min + psize * rt.anchorMax + rt.offsetMax();
  }
  // Local scale scales this element and its children about the pivot.
  const Vec3 ls = go.transform().localScale();
  const Vec2 s(ls.x, ls.y);
  const Vec2 pivotPoint = r.min + r.size() * rt.pivot;
  // Shifting the origin by pivot * (1 - s) keeps the pivot still: with pivot 100 and scale 0.5 the
  // shift is 50, and 50 + 100 * 0.5 is 100 again.
  UIFrame frame{parentFrame.Map(pivotPoint * (Vec2(1.0f) - s)), parentFrame.scale * s};
  if (CanvasGroup* g = rt.group_; g && !g->IsDestroyed() && g->enabled()) {
    alpha *= math::Clamp01(g->alpha);
    blocks = blocks && g->blocksRaycasts;
    interactable = interactable && g->interactable;
  }
  // Hidden elements are still walked, so their rects and flags stay current; they just add nothing
  // to the list.
  if (alpha <= 0.001f) visible = false;
  rt.rect_ = r;
  rt.frame_ = frame;
  rt.screenRect_ = frame.Map(r);
  rt.alpha_ = alpha;
  rt.blocks_ = blocks;
  rt.interactable_ = interactable;
  if (Selectable* sel = rt.selectable_; sel && !sel->IsDestroyed()) sel->RefreshLook();
  // Runs before the children are visited below, so whatever it changes on them counts in this same
  // pass.
  if (TextRow* row = rt.row_; row && !row->IsDestroyed() && row->enabled()) row->Arrange(r.size().x);
  if (Graphic* gr = rt.graphic_; visible && gr && !gr->IsDestroyed() && gr->enabled())
    elements_.push_back(UIElement{&rt, gr, alpha, blocks && gr->raycastTarget, sortingOrder});
  for (Transform* child : go.transform().children())
    if (RectTransform* crt = RectTransform::Of(child->gameObject()))
      LayoutNode(*crt, r, frame, alpha, blocks, interactable, visible, sortingOrder, false);
}

void UISystem::RaycastAll(Vec2 p, std::vector<RaycastResult>& out) {
  out.clear();
  Layout();
  // Testing i before the decrement lets the unsigned index stop at 0. The index doubles as the
  // reported depth, so elements that cannot be hit still count in it.
  for (size_t i = elements_.size(); i-- > 0;) {
    const UIElement& e = elements_[i];
    if (!e.hittable || !e.rect->screenRect().Contains(p)) continue;
    GameObject& go = e.rect->gameObject();
    out.push_back(RaycastResult{&go, e.graphic, go.layer, static_cast<int>(i), e.sortingOrder, p});
  }
}

const UIDrawList& UISystem::BuildDrawList() {
  list_.Clear();
  veilQuads_ = 0;
  if (veil_.a > 0.0f) {
    const Vec2 screen = ScreenSize();
    list_.AddShape(UIRect{Vec2(0.0f), screen}, 0.0f, Color(Vec3(veil_), std::min(veil_.a, 1.0f)));
    // Taken before any canvas draws, so that screenQuadCount can subtract the veil's share.
    veilQuads_ = list_.quadCount();
  }
  for (const UIElement& e : elements_) e.graphic->Populate(list_, *e.rect, e.alpha);
  return list_;
}

bool UISystem::Draw() {
  if (!UIRenderer::ContextCurrent()) {
    if (!noContextLogged_) Log::Info("UI: no GL context current; the UI is laid out but not drawn");
    noContextLogged_ = true;
    return false;
  }
  // Made on first use, once a context is known to exist; if Make returns null, the next Draw tries
  // again.
  if (!renderer_) renderer_ = UIRenderer::Make();
  if (!renderer_) return false;
  const Vec2 screen = ScreenSize();
  return renderer_->Draw(list_, screen.x, screen.y);
}

void UISystem::Render(Scene&) {
  if (!UIRenderer::ContextCurrent()) {
    Draw();  // logs once
    return;
  }
  Layout();
  BuildDrawList();
  Draw();
}

}  // namespace updraft
