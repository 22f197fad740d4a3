// The game-over and crash panels, their receipt and the continue button.
#include "ScreensTestKit.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/UIGameoverScreen.h"
#include "game/ui/UIRewardReceipt.h"

namespace updraft::game {
namespace {

using screens_test::ScreensTest;

// Drives the panels shown at the end of a race through the events that fill them. SetUp wires a
// screen by hand with a landing panel and a crash panel, then registers it; from there OnGameover
// and OnCrash choose the panel and write its texts, which the tests read back. The continue button
// is tested through showing, hiding and a real tap. The receipt and landing report tests at the
// end need no screen, as they call static functions that return text.
class GameoverScreen : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    screen = Screen<UIGameoverScreen>("Gameover");
    GameObject* content = screen->screenContent.get();
    GameObject* landed = Object("Landed", content);
    GameObject* crashed = Object("Crashed", content);
    screen->gameoverContent = landed;
    screen->crashContent = crashed;
    screen->gameoverPlacingNumber = AddText("Number", landed);
    screen->gameoverPlacingInitials = AddText("Initials", landed);
    screen->gameoverRewardValue = AddText("Reward", landed);
    screen->gameoverRewardBonusMessage = AddText("Bonus", landed);
    screen->crashPlacingNumber = AddText("Number", crashed);
    screen->crashPlacingInitials = AddText("Initials", crashed);
    screen->crashRewardValue = AddText("Reward", crashed);
    screen->continueButton = AddButton("Continue", content, Vec2(0, -600));
    screen->gameoverLandingMessageModels = {{AirstripRegionType::Perfect, "Perfect landing!"},
                                            {AirstripRegionType::Perfect, "second row"},
                                            {AirstripRegionType::Bad, ""}};
    // Comes last, once the panels and texts are wired. The event tests depend on this call alone,
    // as they raise races without calling SetView.
    screen->Register();
  }
  // The message's own object is switched on and off, so tests look at both its text and its
  // activeSelf.
  Text* Bonus() { return screen->gameoverRewardBonusMessage.get(); }
  UIGameoverScreen* screen = nullptr;
};

TEST_F(GameoverScreen, LandingPanelShowsPlacingRewardAndTheRegionsMessage) {
  struct Case {
    AirstripRegionType region;
    bool shown;
    const char* message;
  };
  const Case cases[] = {
      {AirstripRegionType::Perfect, true, "PERFECT LANDING!"},  // the first of two rows, in upper case
      {AirstripRegionType::Bad, false, ""},                     // an empty message
      {AirstripRegionType::Good, false, ""},                    // no row
  };
  // One screen serves all the cases in turn, so each race has to undo the one before: Perfect
  // turns the message on, and Bad must turn it off again.
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.region));
    // Placings count from zero, so 2 reads as "3" and "RD".
    GameplayManager::OnGameover.Raise(2, 137, c.region);
    EXPECT_TRUE(screen->gameoverContent->activeSelf());
    EXPECT_FALSE(screen->crashContent->activeSelf());
    EXPECT_EQ(screen->gameoverPlacingNumber->text, "3");
    EXPECT_EQ(screen->gameoverPlacingInitials->text, "RD");
    EXPECT_EQ(screen->gameoverRewardValue->text, "137");
    EXPECT_EQ(Bonus()->gameObject().activeSelf(), c.shown);
    // The text is compared only when it shows; a hidden message may hold anything.
    if (c.shown) {
      EXPECT_EQ(Bonus()->text, c.message);
    }
  }
}

TEST_F(GameoverScreen, CrashAfterALandingSwitchesPanelsAndShowsNoPlacingWhenNeverPlaced) {
  GameplayManager::OnGameover.Raise(0, 50, AirstripRegionType::Perfect);
  // A placing of -1 means never placed. Raised by one like the others it would read "0 TH", so
  // both placing texts are hidden instead.
  GameplayManager::OnCrash.Raise(-1, 12, 0.4f);
  EXPECT_TRUE(screen->crashContent->activeSelf());
  EXPECT_FALSE(screen->gameoverContent->activeSelf());
  EXPECT_EQ(screen->crashRewardValue->text, "12");
  EXPECT_FALSE(screen->crashPlacingNumber->gameObject().activeSelf()) << "no \"0 TH\"";
  EXPECT_FALSE(screen->crashPlacingInitials->gameObject().activeSelf());
  // Each panel has texts of its own, so the landing's "1" and "50" outlive the crash.
  EXPECT_EQ(screen->gameoverPlacingNumber->text, "1") << "the landing texts stay as they were";
  EXPECT_EQ(screen->gameoverRewardValue->text, "50");
  // A placed crash after an unplaced one must switch the hidden texts back on; 3 then reads "4"
  // and "TH".
  GameplayManager::OnCrash.Raise(3, 9, 0.9f);
  EXPECT_TRUE(screen->crashPlacingNumber->gameObject().activeSelf());
  EXPECT_EQ(screen->crashPlacingNumber->text, "4");
  EXPECT_EQ(screen->crashPlacingInitials->text, "TH");
}

TEST_F(GameoverScreen, ContinueWhileShownGoesHomeOnceAndHidingDropsTheListener) {
  int homes = 0;
  GameplayManager::OnChangeState.Subscribe([&](GameplayState s) { homes += s == GameplayState::Home_Waiting; });
  // Starting from an ended race means that Home_Waiting at the end can only come from the tap.
  GameplayManager::state = GameplayState::Game_Over;
  // Show, hide, show: if hiding left the listener in place there would be two by now, and one tap
  // would go home twice.
  screen->SetView(true, false);
  screen->SetView(false, false);
  screen->SetView(true, false);
  EXPECT_EQ(screen->continueButton->onClick.ListenerCount(), 1u);
  // Tap presses a point on the screen rather than calling the button, so the event system has to
  // be there first.
  AddEventSystem();
  Tap(CentreOf(screen->continueButton.get()));
  EXPECT_EQ(homes, 1);
  EXPECT_EQ(GameplayManager::state, GameplayState::Home_Waiting);
  screen->SetView(false, false);
  EXPECT_EQ(screen->continueButton->onClick.ListenerCount(), 0u);
}

TEST_F(GameoverScreen, DestroyedScreenHearsNoMoreRaces) {
  scene->Destroy(&screen->gameObject());
  // The tick lets the destruction go through before the listeners are counted. The events are
  // static and outlive the screen, so a listener left behind would be called on a dead object.
  Tick();
  EXPECT_EQ(GameplayManager::OnGameover.Count(), 0u);
  EXPECT_EQ(GameplayManager::OnCrash.Count(), 0u);
}

TEST(RewardReceipt, RowsComeFromTheRewardRecord) {
  // The sums agree by hand: 100 + 30 + 50 + 14 = 194. Placing 1 counts from zero and gives the
  // "2ND PLACE" row.
  RewardBreakdown landed;
  landed.placing = 1;
  landed.landingRegion = AirstripRegionType::Perfect;
  landed.collectedCoins = 7;
  landed.raceValue = 100;
  landed.placingBonus = 30;
  landed.landingBonus = 50;
  landed.coinValue = 14;
  landed.total = 194;
  EXPECT_EQ(UIRewardReceipt::Rows(landed),
            "RACE VALUE|100\n2ND PLACE BONUS|+30\nPERFECT LANDING|+50\nCOINS x7|+14\nTOTAL|194\n");

  // A crash has no placing or landing rows; the race value is scaled by the part flown instead:
  // 0.64 of 100 is 64, and 6 for coins makes 70.
  RewardBreakdown crashed;
  crashed.crashed = true;
  crashed.levelProgress = 0.64f;
  crashed.collectedCoins = 3;
  crashed.raceValue = 100;
  crashed.coinValue = 6;
  crashed.total = 70;
  EXPECT_EQ(UIRewardReceipt::Rows(crashed), "RACE VALUE|100\nLEVEL FLOWN 64%|64\nCOINS x3|+6\nTOTAL|70\n");
}

// The angle is printed in whole degrees, 4.2 as 4, and the limit appears only once it is passed.
// Unknown reads "OFF THE STRIP" at 10 degrees but "TOO STEEP" at 31, so steepness is judged before
// the region.
TEST(LandingReport, NoseAgainstTheLimitAndTheRegion) {
  EXPECT_EQ(UIGameoverScreen::LandingReport(4.2f, 25.0f, AirstripRegionType::Perfect),
            "Nose 4\u00b0 \u00b7 PERFECT ZONE");
  EXPECT_EQ(UIGameoverScreen::LandingReport(-3.0f, 25.0f, AirstripRegionType::Bad),
            "Nose -3\u00b0 \u00b7 BAD ZONE");
  EXPECT_EQ(UIGameoverScreen::LandingReport(10.0f, 25.0f, AirstripRegionType::Unknown),
            "Nose 10\u00b0 \u00b7 OFF THE STRIP");
  EXPECT_EQ(UIGameoverScreen::LandingReport(31.0f, 25.0f, AirstripRegionType::Unknown),
            "Nose 31\u00b0 (limit 25\u00b0) \u00b7 TOO STEEP");
}

}  // namespace
}  // namespace updraft::game
