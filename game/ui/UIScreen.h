#pragma once
// The screens of the game: routed contents (home, gameplay, game over) and
// popups (the tutorial). A screen shows and hides its visuals through the
// "Enable" parameter of their animator, or by activating them when there is
// no animator; showing calls Initialize (subscribe, fill texts), hiding
// calls Disable (unsubscribe).
//
// A hidden screen takes no taps: its visuals' group stops being interactable
// and stops blocking the finger the moment it is told to hide, not when its
// hide animation has finished.
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "game/ui/ScreenType.h"

namespace updraft::game {

class UIScreen : public Component {
 public:
  Ref<GameObject> screenContent;  // holds the screen's visuals

  void Visit(FieldVisitor& v) override;

  // Called once, by the UIManager that lists the screen, when it is created.
  virtual void Register() {}
  // On being shown.
  virtual void Initialize() {}
  // On being hidden.
  virtual void Disable() {}
  // Shows or hides the visuals, then calls Initialize or Disable.
  virtual void UpdateView(bool state);

  // Shows or hides when `state` differs from what is shown now, or when forced.
  void SetView(bool state, bool force);
  // The animator of screenContent, looked up once; false when there is none.
  bool GetAnimator(Animator*& anim);

  bool ScreenEnable() const { return screenEnable; }
  void SetScreenEnable(bool value) { screenEnable = value; }

 protected:
  bool screenEnable = false;
  Ref<Animator> animator;

 private:
  void SetInteractable(bool state);
};

// A routed screen content: shown on the screens its screenLocalization lists.
class UIScreenContent : public UIScreen {
 public:
  std::vector<ScreenType> screenLocalization;  // a content that lists nothing is never shown

  void Visit(FieldVisitor& v) override;
  bool ShownOn(ScreenType screen) const;
};

// A popup: not routed; it registers once and shows itself.
class UIScreenPopup : public UIScreen {
 public:
  virtual void Unregister() {}
};

// A button shown and hidden by its own animation (or by activation without one).
struct AnimatorButton {
  Ref<Button> button;
  Ref<Animator> animator;

  void Visit(FieldVisitor& v) {
    Field(v, "button", button);
    Field(v, "animator", animator);
  }
  void SetView(bool state);
};

}  // namespace updraft::game
