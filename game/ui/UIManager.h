#pragma once
// Decides which screen is current: the gameplay state is mapped onto a
// screen through the authored route table (first matching row wins; a state
// no row lists keeps the current screen), and every routed content listed
// for that screen is shown, the others hidden. Contents whose visibility
// does not change are left alone, so they are neither re-initialised nor
// disabled. Popups register here once and show themselves.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/ui/ScreenType.h"
#include "game/ui/UIScreen.h"

namespace updraft::game {

class UIManager : public Component {
  UPDRAFT_COMPONENT(UIManager)
 public:
  std::vector<ScreenRoute> routes;
  std::vector<Ref<UIScreenContent>> screens;
  std::vector<Ref<UIScreenPopup>> popups;

  static ScreenType uiScreen;  // Unknown when the app starts
  static Event<ScreenType> OnChangeScreen;

  // Raises OnChangeScreen even when the screen does not change.
  static void SetScreen(ScreenType screen);

  void Visit(FieldVisitor& v) override;
  // Set up on Start: by then every screen of the scene is awake.
  void Start() override;
  void OnDestroy() override;

  void UpdateGameplayUI(GameplayState state);
  void UpdateScreenContent(ScreenType screen);

 private:
  Subscription stateSub_ = 0, screenSub_ = 0;
};

// Copies the current gameplay state and screen each frame, for the inspector.
class StaticView : public Component {
  UPDRAFT_COMPONENT(StaticView)
 public:
  GameplayState gameplay = GameplayState::Home_Waiting;
  ScreenType screen = ScreenType::Unknown;

  void Visit(FieldVisitor& v) override;
  void Update() override;
};

}  // namespace updraft::game
