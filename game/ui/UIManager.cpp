/*
 * Links gameplay states to screens and screens to their contents. Start hides and registers what
 * the scene lists, then subscribes; from then on a gameplay state passes through UpdateGameplayUI
 * to SetScreen, whose event comes back to UpdateScreenContent. The screen and its event are static
 * and outlast this component, so OnDestroy has to drop both subscriptions.
 */
#include "game/ui/UIManager.h"

#include <algorithm>

#include "engine/core/StaticState.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"

namespace updraft::game {

ScreenType UIManager::uiScreen = ScreenType::Unknown;
Event<ScreenType> UIManager::OnChangeScreen;

namespace {
// Back to Unknown with no listeners, so the next Start announces Home again.
StaticReset reset_([] {
  UIManager::uiScreen = ScreenType::Unknown;
  UIManager::OnChangeScreen.Clear();
});
}  // namespace

void UIManager::SetScreen(ScreenType screen) {
  uiScreen = screen;
  OnChangeScreen.Raise(screen);
}

void UIManager::Visit(FieldVisitor& v) {
  Field(v, "routes", routes);
  Field(v, "screens", screens);
  Field(v, "popups", popups);
}

void UIManager::Start() {
  auto hideAndRegister = [](UIScreen& screen) {
    // UpdateView is called directly because SetView(false, false) would return early on a flag
    // that is already false and leave the visuals as authored.
    screen.SetScreenEnable(false);
    screen.UpdateView(false);
    screen.Register();
  };
  for (auto& s : screens)
    if (UIScreenContent* content = s.get()) hideAndRegister(*content);
  for (auto& p : popups)
    if (UIScreenPopup* popup = p.get()) hideAndRegister(*popup);
  stateSub_ = GameplayManager::OnChangeState.Subscribe(this, &UIManager::UpdateGameplayUI);
  // Must come before SetScreen below: the Home contents are shown only through this subscription.
  screenSub_ = OnChangeScreen.Subscribe(this, &UIManager::UpdateScreenContent);
  if (uiScreen == ScreenType::Unknown) {
    SetScreen(ScreenType::Home);
  } else {
    // A scene loaded again in the same run: the screen is already known, so
    // show its contents without announcing a change.
    UpdateScreenContent(uiScreen);
  }
}

void UIManager::OnDestroy() {
  if (stateSub_) GameplayManager::OnChangeState.Unsubscribe(stateSub_);
  if (screenSub_) OnChangeScreen.Unsubscribe(screenSub_);
  // Zero means not subscribed, so a second call does nothing.
  stateSub_ = screenSub_ = 0;
}

void UIManager::UpdateGameplayUI(GameplayState state) {
  for (const ScreenRoute& route : routes) {
    if (std::find(route.gameplay.begin(), route.gameplay.end(), state) == route.gameplay.end()) continue;
    SetScreen(route.screen);
    return;
  }
}

void UIManager::UpdateScreenContent(ScreenType screen) {
  for (auto& s : screens) {
    UIScreenContent* content = s.get();
    if (!content) continue;
    const bool shown = content->ShownOn(screen);
    if (shown != content->ScreenEnable()) content->SetView(shown, false);
  }
}

void StaticView::Visit(FieldVisitor& v) {
  Field(v, "gameplay", gameplay);
  Field(v, "screen", screen);
}

void StaticView::Update() {
  gameplay = GameplayManager::state;
  screen = UIManager::uiScreen;
}

}  // namespace updraft::game
