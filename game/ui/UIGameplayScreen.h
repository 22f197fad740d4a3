#pragma once
// The screen of a race: the progress bar along the level and, while the
// player glides, the placing panel.
#include <cstdint>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/core/Ref.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ui/UIScreen.h"

namespace updraft::game {

class PlayerData;

class UIGameplayScreen : public UIScreenContent {
  UPDRAFT_COMPONENT(UIGameplayScreen)
};

// Fills the progress bar from the player's position along the level every
// frame, writes the placing as it changes, and shows the placing panel only
// while both the race and the player's racer are flying. It sits inside the
// gameplay screen's visuals, so it is enabled after the race is set up and
// follows that race's player entry.
class LevelProgressController : public Component {
  UPDRAFT_COMPONENT(LevelProgressController)
 public:
  Ref<Slider> progressSlider;
  Ref<Text> placingNumber;
  Ref<Text> placingInitials;
  Ref<Animator> placingContent;
  bool showPlacing = false;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override { Initialize(); }
  void OnDisable() override { Disable(); }
  void Update() override { UpdateProgress(); }

  void Initialize();
  void Disable();
  void UpdateProgress();
  void Behaviour(float delta);
  void UpdateProgress(float progress);
  void UpdatePlacing(int32_t placing);
  void UpdatePlacingView(bool state);

 private:
  // The entry subscribed to, so that the same one is let go of.
  std::weak_ptr<PlayerData> subscribed_;
};

}  // namespace updraft::game
