/*
 * Links a button's click to one bool of an animator. Enabling registers Apply on the button and
 * disabling takes it off; a click writes the same fixed value each time, so a second click does
 * not toggle it back.
 */
#include "engine/ui/AnimatorSwitch.h"

#include "engine/io/Fields.h"

namespace updraft {

void UIAnimatorSwitch::Visit(FieldVisitor& v) {
  Field(v, "button", button);
  Field(v, "animator", animator);
  Field(v, "parameter", parameter);
  Field(v, "value", value);
  Field(v, "applyOnStart", applyOnStart);
}

void UIAnimatorSwitch::OnEnable() { Wire(); }

void UIAnimatorSwitch::Wire() {
  if (Button* b = button.get()) {
    // Clearing first means that calling Wire again cannot leave Apply registered twice.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(this, &UIAnimatorSwitch::Apply);
  }
}

void UIAnimatorSwitch::OnDisable() {
  if (Button* b = button.get()) b->onClick.RemoveListener(this, &UIAnimatorSwitch::Apply);
}

void UIAnimatorSwitch::Start() {
  if (applyOnStart) Apply();
}

void UIAnimatorSwitch::Apply() {
  if (Animator* a = animator.get()) a->SetBool(parameter, value);
}

}  // namespace updraft
