#pragma once
// The one lesson a new player gets: at their racer's first glide the game
// slows down (to tutorialTimeScale) and a popup asks them to press and
// hold. The lesson ends once the finger has been held longer than
// tutorialHoldTime (a press that began before the popup must be lifted
// first), or after tutorialMaxTime seconds of real time; it is then marked
// done in the profile and never shown again.
#include <cstdint>

#include "engine/core/Ref.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayState.h"
#include "game/ui/UIScreen.h"

namespace updraft::game {


class UITutorialScreen : public UIScreenPopup {
  UPDRAFT_COMPONENT(UITutorialScreen)
 public:
  float tutorialHoldTime = 1.0f;   // s the hold must last more than
  float tutorialMaxTime = 5.0f;    // s of real time after which the lesson ends anyway
  float tutorialTimeScale = 0.1f;  // game speed while the popup shows

  void Visit(FieldVisitor& v) override;
  void Register() override;
  void Unregister() override;
  void UpdateView(bool state) override;
  void Initialize() override;
  void Disable() override;
  void OnDestroy() override;

  void CheckGameplay(GameplayState state);
  void CheckCharacter(CharacterState behaviour);
  Routine TutorialBehaviour();

 private:
  void Disarm();
  Subscription stateSub_ = 0;
  Ref<CharacterBehaviour> armed_;  // the racer whose glide is awaited
  RoutineId lesson_ = 0;
};

}  // namespace updraft::game
