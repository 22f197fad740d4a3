// The haptics switch, the vibration lengths and the home screen's toggle.
#include <gtest/gtest.h>

#include <memory>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/io/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/services/HapticManager.h"
#include "game/services/UIHapticController.h"
#include "game/services/VibrationController.h"

namespace updraft::game {
namespace {

// Puts a recording vibrator behind the bridge, so a test reads what would have buzzed from a list
// of calls, and keeps the stored haptics switch from leaking from one test into the next.
class HapticsTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Of the stored keys the base class forgets only the profile's two, so the switch is deleted
    // here; a 0 left behind would silence the next test.
    PreferenceStore::DeleteKey(HapticManager::preferenceKey);
    // Comes after the base class has reset the static managers, so that the reset cannot undo it.
    VibrationController::SetBackend(vibrator);
  }
  void TearDown() override {
    PreferenceStore::DeleteKey(HapticManager::preferenceKey);
    GameTest::TearDown();
  }

  // A toggle with a button and an icon, enabled in `scene`.
  UIHapticController* MakeToggle() {
    GameObject* go = scene.CreateObject("Haptic Toggle");
    auto* button = go->AddComponent<Button>();
    auto* icon = scene.CreateObject("Icon", &go->transform())->AddComponent<Image>();
    auto* toggle = go->AddComponent<UIHapticController>();
    toggle->enableSprite.Set(onSprite);
    toggle->disableSprite.Set(offSprite);
    toggle->button = button;
    toggle->buttonIcon = icon;
    toggle->Initialize();  // the fields were set after it was first enabled
    return toggle;
  }

  // Held by shared pointer so that the test can go on reading the calls after passing the vibrator
  // to SetBackend.
  std::shared_ptr<RecordingVibrator> vibrator = std::make_shared<RecordingVibrator>();
  std::shared_ptr<Sprite> onSprite = std::make_shared<Sprite>(), offSprite = std::make_shared<Sprite>();
  Scene scene;
};

// The casts make values outside the three strengths, 7 above and -1 below, which must still give
// one plain buzz and not silence.
TEST_F(HapticsTest, StrengthsGiveTheirLengthsAndOthersTheDefaultBuzz) {
  const struct {
    HapticStrength strength;
    const char* call;
  } cases[] = {
      {HapticStrength::Soft, "vibrate 5"},
      {HapticStrength::Medium, "vibrate 15"},
      {HapticStrength::Hard, "vibrate 25"},
      {static_cast<HapticStrength>(7), "default"},
      {static_cast<HapticStrength>(-1), "default"},
  };
  for (const auto& c : cases) {
    // Emptied for each row, so the comparison with a one-element list also proves that a strength
    // buzzes exactly once.
    vibrator->calls.clear();
    HapticManager::Call(c.strength);
    EXPECT_EQ(vibrator->calls, std::vector<std::string>{c.call}) << static_cast<int>(c.strength);
  }
}

// Covers two separate reasons for silence: a switch stored as 0, then a switch stored as 1 on a
// device that has no vibrator. The fallback of -1 tells a stored 0 from a key that was never
// written.
TEST_F(HapticsTest, SwitchedOffOrWithoutAVibratorNothingBuzzes) {
  HapticManager::Enabled(false);
  HapticManager::Call(HapticStrength::Hard);
  EXPECT_TRUE(vibrator->calls.empty());
  EXPECT_EQ(PreferenceStore::GetInt(HapticManager::preferenceKey, -1), 0);

  // Starts the second half with fresh managers, so the switch turned off above plays no part; the
  // backend is then set again before anything asks for it.
  StaticState::ResetAll();
  auto none = std::make_shared<RecordingVibrator>(false);
  VibrationController::SetBackend(none);
  PreferenceStore::SetInt(HapticManager::preferenceKey, 1);
  EXPECT_FALSE(HapticManager::Active());
  EXPECT_FALSE(HapticManager::Enabled());
  HapticManager::Call(HapticStrength::Hard);
  EXPECT_TRUE(none->calls.empty());
}

TEST_F(HapticsTest, StoredSwitchReadsOnOnlyForOneAndWhenAbsent) {
  const struct {
    int stored;  // -1: no key
    bool enabled;
  } cases[] = {{-1, true}, {1, true}, {0, false}, {2, false}, {-5, false}};
  for (const auto& c : cases) {
    // Each row needs a reset, or the manager could answer from the row before instead of from the
    // key just stored.
    StaticState::ResetAll();
    VibrationController::SetBackend(vibrator);
    PreferenceStore::DeleteKey(HapticManager::preferenceKey);
    if (c.stored != -1) PreferenceStore::SetInt(HapticManager::preferenceKey, c.stored);
    EXPECT_EQ(HapticManager::Enabled(), c.enabled) << c.stored;
  }
}

// A null backend is a valid setting and has to read as a device that cannot vibrate.
TEST_F(HapticsTest, NoBackendAnywhereMeansNoVibrator) {
  VibrationController::SetBackend(nullptr);
  EXPECT_FALSE(VibrationController::HasVibrator());
  EXPECT_FALSE(HapticManager::Active());
}

TEST_F(HapticsTest, FirstRunShowsOnAndTwoPressesComeBack) {
  UIHapticController* toggle = MakeToggle();
  auto* icon = toggle->buttonIcon.get();
  EXPECT_EQ(icon->sprite.get(), onSprite.get());

  ASSERT_TRUE(toggle->button->Click());
  EXPECT_EQ(PreferenceStore::GetInt(HapticManager::preferenceKey, -1), 0);
  EXPECT_FALSE(HapticManager::Enabled());
  EXPECT_EQ(icon->sprite.get(), offSprite.get());
  // The handler must not be added again by a press; with two listeners one click would flip the
  // switch twice and seem to do nothing.
  EXPECT_EQ(toggle->button->onClick.ListenerCount(), 1u);

  ASSERT_TRUE(toggle->button->Click());
  EXPECT_EQ(PreferenceStore::GetInt(HapticManager::preferenceKey, -1), 1);
  EXPECT_TRUE(HapticManager::Enabled());
  EXPECT_EQ(icon->sprite.get(), onSprite.get());
}

// Hiding the toggle must drop its subscription and showing it must add just one, so the count runs
// 1, 0, 1 on each pass instead of growing.
TEST_F(HapticsTest, ShowingTheToggleAgainKeepsOneSubscription) {
  UIHapticController* toggle = MakeToggle();
  for (int i = 0; i < 3; ++i) {
    toggle->gameObject().SetActive(false);
    EXPECT_EQ(HapticManager::OnChangeEnable.Count(), 0u);
    toggle->gameObject().SetActive(true);
    EXPECT_EQ(HapticManager::OnChangeEnable.Count(), 1u);
  }
  toggle->Initialize();  // a second call while enabled
  EXPECT_EQ(HapticManager::OnChangeEnable.Count(), 1u);
}

TEST_F(HapticsTest, ToggleHidesItselfWithoutAVibrator) {
  // Replaced before the toggle is made, because the toggle looks for a vibrator while it is being
  // set up.
  VibrationController::SetBackend(std::make_shared<RecordingVibrator>(false));
  UIHapticController* toggle = MakeToggle();
  EXPECT_FALSE(toggle->gameObject().activeSelf());
  EXPECT_EQ(HapticManager::OnChangeEnable.Count(), 0u);
}

// The recorder keeps calls in order, so one comparison checks the lengths, the pattern and the
// sequence together.
TEST_F(HapticsTest, BridgeOffersItsFixedBuzzes) {
  VibrationController::VibratePop();
  VibrationController::VibratePeek();
  VibrationController::VibrateNope();
  VibrationController::Cancel();
  EXPECT_EQ(vibrator->calls, (std::vector<std::string>{"vibrate 15", "vibrate 25", "pattern 0,5,5,5 -1", "cancel"}));
}

}  // namespace
}  // namespace updraft::game
