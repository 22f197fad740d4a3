#pragma once
// A pressable button. A click is a press and a release of the primary
// pointer on the same button while it is interactable; each click raises
// onClick once.
//
// Listener rule (the listener list may change while a click is handled):
// listeners run in the order they were added; one added during the click
// first runs at the next click; one removed during the click does not run
// afterwards, even in that click.
#include <functional>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace updraft {

class ClickEvent {
 public:
  Subscription AddListener(std::function<void()> listener) { return event_.Subscribe(std::move(listener)); }
  template <class T>
  Subscription AddListener(T* object, void (T::*member)()) {
    return event_.Subscribe(object, member);
  }
  void RemoveListener(Subscription id) { event_.Unsubscribe(id); }
  template <class T>
  void RemoveListener(T* object, void (T::*member)()) {
    event_.Unsubscribe(object, member);
  }
  void RemoveAllListeners() { event_.Clear(); }
  size_t ListenerCount() const { return event_.Count(); }
  void Invoke() { event_.Raise(); }

 private:
  Event<> event_;
};

class Button : public Selectable {
  UPDRAFT_COMPONENT(Button)
 public:
  ClickEvent onClick;

  void Visit(FieldVisitor& v) override { VisitSelectable(v); }
  void OnPointerClick() override;
  // A click from code: raises onClick when the button is interactable.
  bool Click();
};

}  // namespace updraft
