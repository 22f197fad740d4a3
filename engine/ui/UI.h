#pragma once
// The UI module: canvas, rect transforms, texts, images, buttons, sliders,
// groups and the event system.
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CountUpText.h"
#include "engine/ui/Pulse.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/AnimatorSwitch.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextRow.h"
#include "engine/ui/UISystem.h"

namespace updraft {

// Registers every UI component type, and lets clips animate "alpha" on any
// UI object (a CanvasGroup is added where none is authored).
void RegisterUIComponents();

}  // namespace updraft
