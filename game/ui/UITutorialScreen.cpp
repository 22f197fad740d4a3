/*
 * Runs the tutorial popup from arming to its end. Register listens for the gameplay state,
 * CheckGameplay then arms the user's racer, and CheckCharacter shows the popup when that racer
 * flies. Showing reaches Initialize, which starts the lesson routine and slows the game; hiding
 * reaches Disable, which restores the speed.
 */
#include "game/ui/UITutorialScreen.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"

namespace updraft::game {

void UITutorialScreen::Visit(FieldVisitor& v) {
  UIScreenPopup::Visit(v);
  Field(v, "tutorialHoldTime", tutorialHoldTime);
  Field(v, "tutorialMaxTime", tutorialMaxTime);
  Field(v, "tutorialTimeScale", tutorialTimeScale);
  // Applied on each visit, so a loaded value of 2 becomes 1.
  tutorialTimeScale = std::clamp(tutorialTimeScale, 0.0f, 1.0f);
}

void UITutorialScreen::Register() {
  // Drops an earlier subscription, so registering twice does not make CheckGameplay run twice.
  Unregister();
  stateSub_ = GameplayManager::OnChangeState.Subscribe(this, &UITutorialScreen::CheckGameplay);
}

void UITutorialScreen::Unregister() {
  if (stateSub_) GameplayManager::OnChangeState.Unsubscribe(stateSub_);
  stateSub_ = 0;
}

void UITutorialScreen::OnDestroy() {
  Unregister();
  Disarm();
  // A lesson cut short by the scene going away must not leave the game slowed.
  if (screenEnable) Time::SetTimeScale(1.0f);
}

void UITutorialScreen::Disarm() {
  if (CharacterBehaviour* racer = armed_.get()) racer->OnChangeBehaviour.Unsubscribe(this, &UITutorialScreen::CheckCharacter);
  armed_.Reset();
}

void UITutorialScreen::CheckGameplay(GameplayState state) {
  if (state != GameplayState::Flying) return;
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  // A second flight must not leave two subscriptions, so the last racer is let go first.
  Disarm();
  racer->OnChangeBehaviour.Subscribe(this, &UITutorialScreen::CheckCharacter);
  armed_.Reset(racer);
}

void UITutorialScreen::CheckCharacter(CharacterState behaviour) {
  if (behaviour != CharacterState::Flying) return;
  if (!screenEnable) {
    screenEnable = true;
    UpdateView(true);
  }
  Disarm();
}

void UITutorialScreen::UpdateView(bool state) {
  // Only showing is refused. Hiding must still pass, because the routine marks the lesson done
  // before it hides the popup.
  if (state && GameManager::User().tutorial) return;
  UIScreenPopup::UpdateView(state);
}

void UITutorialScreen::Initialize() {
  if (lesson_) StopRoutine(lesson_);
  lesson_ = StartRoutine(TutorialBehaviour());
  Time::SetTimeScale(tutorialTimeScale);
}

void UITutorialScreen::Disable() {
  if (lesson_) StopRoutine(lesson_);
  lesson_ = 0;
  Time::SetTimeScale(1.0f);
}

Routine UITutorialScreen::TutorialBehaviour() {
  bool started = false;
  const float start = Time::realtimeSinceStartup();
  float held = 0.0f;
  for (;;) {
    const bool pressed = Input::PointerDown();
    if (started) {
      // Unscaled time, since the game is slowed: at a scale of 0.1, one second of scaled time
      // would take ten. Lifting the finger starts the count again.
      held = pressed ? held + Time::unscaledDeltaTime() : 0.0f;
    } else if (!pressed) {
      started = true;  // a press from before the lesson does not count: lift first
    }
    if (held > tutorialHoldTime) break;
    if (Time::realtimeSinceStartup() - start > tutorialMaxTime) break;
    co_await EndOfFrame{};
  }
  UserData& user = GameManager::User();
  if (!user.tutorial) user.Tutorial(true);
  // Cleared before UpdateView, which calls Disable: with the id still set, Disable would stop the
  // routine that is running this very code.
  lesson_ = 0;
  if (screenEnable) {
    screenEnable = false;
    UpdateView(false);
  }
}

}  // namespace updraft::game
