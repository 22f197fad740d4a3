// The UI drawer installed for this program, if any (UIRenderer.h); no GL here.
#include "engine/ui/UIRenderer.h"

namespace updraft {

namespace {
UIRenderer::Backend& Installed() {
  static UIRenderer::Backend b;
  return b;
}
}  // namespace

void UIRenderer::SetBackend(const Backend& backend) { Installed() = backend; }

bool UIRenderer::ContextCurrent() { return Installed().contextCurrent && Installed().contextCurrent(); }

void UIRenderer::Viewport(int& width, int& height) {
  width = height = 0;
  if (Installed().viewport) Installed().viewport(width, height);
}

std::unique_ptr<UIRenderer> UIRenderer::Make() { return Installed().make ? Installed().make() : nullptr; }

}  // namespace updraft
