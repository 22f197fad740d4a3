#pragma once
// Sets a bool of an animator when a button is clicked (and, if asked, once
// at start): the plain way to open and close a panel through its "Enable"
// animation without code of its own. Like every component that listens to a
// button, it clears the button's listeners before adding its one.
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Button.h"

namespace updraft {

class UIAnimatorSwitch : public Component {
  UPDRAFT_COMPONENT(UIAnimatorSwitch)
 public:
  Ref<Button> button;
  Ref<Animator> animator;
  std::string parameter = "Enable";
  bool value = true;
  bool applyOnStart = false;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  // Clears the button's listeners and adds this switch (done when enabled;
  // call it after setting `button` in code).
  void Wire();
  void Apply();
};

}  // namespace updraft
