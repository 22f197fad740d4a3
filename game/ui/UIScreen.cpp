/*
 * Shows and hides screens and animated buttons. SetView filters out calls that change nothing,
 * then UpdateView switches the visuals, then the taps, and last calls Initialize or Disable for
 * the derived screen to do its own work.
 */
#include "game/ui/UIScreen.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace updraft::game {

std::string_view ToString(ScreenType screen) {
  switch (screen) {
    case ScreenType::Unknown: return "Unknown";
    case ScreenType::Home: return "Home";
    case ScreenType::Gameplay: return "Gameplay";
    case ScreenType::Gameover: return "Gameover";
    case ScreenType::Crash: return "Crash";
  }
  return "Unknown";
}

void UIScreen::Visit(FieldVisitor& v) { Field(v, "screenContent", screenContent); }

bool UIScreen::GetAnimator(Animator*& anim) {
  // Only an animator that was found is kept; a screen without one searches again on the next call.
  if (!animator && screenContent) animator = screenContent->GetComponent<Animator>();
  anim = animator.get();
  return anim != nullptr;
}

void UIScreen::SetInteractable(bool state) {
  GameObject* content = screenContent.get();
  if (!content || !RectTransform::Of(*content)) return;
  CanvasGroup* group = content->GetComponent<CanvasGroup>();
  // The group is added on first use, so a scene need not author one.
  if (!group) group = content->AddComponent<CanvasGroup>();
  group->interactable = state;
  group->blocksRaycasts = state;
}

void UIScreen::UpdateView(bool state) {
  Animator* anim = nullptr;
  if (GetAnimator(anim)) {
    anim->SetBool("Enable", state);
  } else if (GameObject* content = screenContent.get()) {
    content->SetActive(state);
  }
  SetInteractable(state);
  if (state) {
    Initialize();
  } else {
    Disable();
  }
}

void UIScreen::SetView(bool state, bool force) {
  if (!force && state == screenEnable) return;
  // Stored before UpdateView, so Initialize and Disable already see the new value in ScreenEnable.
  screenEnable = state;
  UpdateView(state);
}

void UIScreenContent::Visit(FieldVisitor& v) {
  UIScreen::Visit(v);
  Field(v, "screenLocalization", screenLocalization);
}

bool UIScreenContent::ShownOn(ScreenType screen) const {
  // An empty list finds nothing, so the answer is false for any screen.
  return std::find(screenLocalization.begin(), screenLocalization.end(), screen) != screenLocalization.end();
}

void AnimatorButton::SetView(bool state) {
  if (Animator* anim = animator.get()) {
    anim->SetBool("Enable", state);
  } else if (Button* b = button.get()) {
    b->gameObject().SetActive(state);
  }
}

}  // namespace updraft::game
