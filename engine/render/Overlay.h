#pragma once
// Plain text drawn over the frame (frame-time line, developer read-outs),
// in a small built-in bitmap font. Pixel coordinates from the top left of
// the drawable. Needs an attached context; leaves the GL state documented
// in RenderSystem.h.
#include <string>

#include "engine/core/Math.h"

namespace updraft {

void DrawOverlayText(const std::string& text, Vec2 topLeft, float scale, Color color);

}  // namespace updraft
