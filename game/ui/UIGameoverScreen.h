#pragma once
// The end of a race, in one of two panels: after a landing the placing, the
// coins earned and a message for the landing region; after a crash the
// coins earned (and no placing: a racer that crashed was not placed in any
// way worth a number). Both panels also show how the amount was made, as the
// reward rules report it, and a count-up of the coins. Continue sets up the
// next race.
//
// The texts are filled from the race's end events whether the screen is
// shown or not; those subscriptions last as long as the component.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/level/AirstripRegionType.h"
#include "game/ui/UIRewardReceipt.h"
#include "game/ui/UIScreen.h"

namespace updraft::game {

struct LandingRewardMessage {
  AirstripRegionType type = AirstripRegionType::Unknown;
  std::string message;  // empty: nothing shown for that region

  void Visit(FieldVisitor& v) {
    Field(v, "type", type);
    Field(v, "message", message);
  }
};

class UIGameoverScreen : public UIScreenContent {
  UPDRAFT_COMPONENT(UIGameoverScreen)
 public:
  Ref<GameObject> gameoverContent;
  Ref<Text> gameoverPlacingNumber;
  Ref<Text> gameoverPlacingInitials;
  Ref<Text> gameoverRewardValue;
  Ref<Text> gameoverRewardBonusMessage;
  std::vector<LandingRewardMessage> gameoverLandingMessageModels;
  Ref<GameObject> crashContent;
  Ref<Text> crashPlacingNumber;
  Ref<Text> crashPlacingInitials;
  Ref<Text> crashRewardValue;
  Ref<Button> continueButton;
  // How the reward was made, and how the touchdown went.
  Ref<UIRewardReceipt> gameoverReceipt;
  Ref<Text> gameoverLandingReport;
  Ref<UIRewardReceipt> crashReceipt;
  Ref<Text> crashLandingReport;

  void Visit(FieldVisitor& v) override;
  void Register() override;
  void Initialize() override;
  void Disable() override;
  void OnDestroy() override;

  void ContinueGameplay();
  void SetGameover(int32_t placing, int32_t coinReward, AirstripRegionType landingType);
  void SetCrash(int32_t placing, int32_t coinReward, float levelProgress);

  // "Nose 4° · PERFECT ZONE": the nose-up pitch at touchdown and the region
  // it touched down in; "Nose 31° (limit 25°) · TOO STEEP" past the crash
  // limit, "OFF THE STRIP" outside every region.
  static std::string LandingReport(float pitch, float limit, AirstripRegionType region);

 private:
  void Unregister();
  Subscription gameoverSub_ = 0, crashSub_ = 0;
};

}  // namespace updraft::game
