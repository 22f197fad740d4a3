// The home screen's level, the coin counter and the upgrade shop.
#include <string>

#include "ScreensTestKit.h"
#include "engine/anim/Animator.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/ui/UIHomeScreen.h"
#include "game/ui/UIManager.h"

namespace updraft::game {
namespace {

using screens_test::ScreensTest;

// Tests the level text, the coin counter and the upgrade buttons against one shared user profile.
// MakeButton wires a button and initializes it, which fills its texts from the profile and the
// upgrade tables set by UseTables, so the tables and starting gold come first. Purchases then go
// through a click, a tap or BuyUpgrade, and the tests check both the profile and what the other
// widgets show.
class HomeScreen : public ScreensTest {
 protected:
  // One upgrade button of `type` with its texts, enabled at once.
  UIUpgradeButton* MakeButton(UpgradeType type, GameObject* parent = nullptr, Vec2 at = Vec2(0)) {
    Button* b = AddButton("Upgrade", parent ? parent : canvas, at);
    GameObject* go = &b->gameObject();
    auto* u = go->AddComponent<UIUpgradeButton>();
    u->type = type;
    u->button = b;
    u->background = go->GetComponent<Image>();
    u->label = AddText("Label", go);
    u->level = AddText("Level", go);
    u->price = AddText("Price", go);
    // Has to follow the wiring, since it writes into the texts; tests read the price and level as
    // soon as MakeButton returns.
    u->Initialize();  // what enabling does
    return u;
  }
  static UserData& User() { return GameManager::User(); }
};

TEST_F(HomeScreen, LevelZeroReadsAsLevelOne) {
  UseTables(3, 3, 3);
  auto* home = Screen<UIHomeScreen>("Home");
  home->level = AddText("Level", home->screenContent.get());
  home->SetView(true, false);
  EXPECT_EQ(home->level->text, "LEVEL 1");
  // Levels are stored from zero and shown from one, so 4 reads "LEVEL 5". The setter also tells
  // the shown screen about the change.
  User().Level(4);
  EXPECT_EQ(home->level->text, "LEVEL 5") << "follows the profile while shown";
  home->SetView(false, false);
  User().Level(6);
  EXPECT_EQ(home->level->text, "LEVEL 5") << "not while hidden";
  auto* button = MakeButton(UpgradeType::Boost);
  EXPECT_EQ(button->level->text, "LVL. 1");
}

TEST_F(HomeScreen, PriceLevelAndAffordability) {
  UseTables(3, 3, 3);  // row i costs 10 i; the last row is 2
  struct Case {
    const char* name;
    int32_t gold;
    int32_t level;
    const char* price;
    bool affordable;
  };
  // The price is that of the next row: level 0 pays 10 for row 1, level 1 pays 20 for row 2, and
  // level 2 is the last row, so no amount of gold buys more.
  const Case cases[] = {
      {"exactly the price", 10, 0, "$ 10", true},
      {"one coin short", 19, 1, "$ 20", false},
      {"last row", 1000, 2, "MAX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gold and level are set before the button is made, because its first refresh reads them.
    User().gold = c.gold;
    User().upgradeData.speedLevel = c.level;
    auto* b = MakeButton(UpgradeType::Speed);
    EXPECT_EQ(b->price->text, c.price);
    EXPECT_EQ(b->level->text, "LVL. " + std::to_string(c.level + 1));
    EXPECT_EQ(b->affordable(), c.affordable);
    // A button that cannot be afforded carries no listener, which is why the click below changes
    // nothing.
    EXPECT_EQ(b->button->onClick.ListenerCount(), c.affordable ? 1u : 0u);
    const UpgradeButtonView view = UpgradeManager::GetUpgradeButtonView(UpgradeType::Speed);
    EXPECT_EQ(b->label->color, c.affordable ? view.labelColor : view.disableLabelColor);
    b->button->Click();
    EXPECT_EQ(User().upgradeData.speedLevel, c.level + (c.affordable ? 1 : 0));
    EXPECT_EQ(User().gold, c.affordable ? c.gold - 10 * (c.level + 1) : c.gold);
    // Lets go of this case's button before the next case changes the same profile.
    b->Disable();
  }
}

TEST_F(HomeScreen, BuyingRefreshesEveryButtonAndTheCounter) {
  UseTables(4, 4, 4);
  // Enough for one purchase at 10 but not two: buying speed leaves 5, which must also make boost
  // too dear.
  User().gold = 15;
  auto* speed = MakeButton(UpgradeType::Speed);
  auto* boost = MakeButton(UpgradeType::Boost);
  auto* counter = Object("Coins")->AddComponent<UIUserResource>();
  counter->coinText = AddText("Amount", &counter->gameObject());
  // Called by hand now that coinText is set, so the counter has a text to fill.
  counter->OnEnable();
  EXPECT_EQ(counter->coinText->text, "15");
  // Without this the later check that boost is not affordable would prove nothing.
  ASSERT_TRUE(boost->affordable());
  int upgrades = 0;
  User().OnUpgradeCharacter.Subscribe([&](UpgradeType) { ++upgrades; });
  speed->button->Click();
  EXPECT_EQ(upgrades, 1);
  EXPECT_EQ(User().gold, 5);
  EXPECT_EQ(counter->coinText->text, "5");
  EXPECT_EQ(speed->level->text, "LVL. 2");
  EXPECT_EQ(speed->price->text, "$ 20");
  EXPECT_FALSE(boost->affordable()) << "the boost button refreshed through the balance";
  EXPECT_EQ(boost->button->onClick.ListenerCount(), 0u);
}

TEST_F(HomeScreen, ButtonsRefreshThroughTheBalanceWhileTheHomeScreenIsHidden) {
  UseTables(3, 3, 3);
  auto* home = Screen<UIHomeScreen>("Home");
  // The content carries an Animator here, and the button under it keeps listening after the screen
  // is hidden.
  home->screenContent->AddComponent<Animator>()->controller.SetPath("Animations/Enable");
  auto* button = MakeButton(UpgradeType::Offline_Earning, home->screenContent.get());
  home->SetView(true, false);
  home->SetView(false, false);  // the race starts; the buttons stay enabled
  EXPECT_FALSE(button->affordable());
  // Goes through the setter, which announces the new balance; the button refreshes from that.
  User().Gold(50);  // a race pays
  EXPECT_TRUE(button->affordable());
}

TEST_F(HomeScreen, ATapOnAButtonOfTheHiddenHomeScreenBuysNothing) {
  UseTables(3, 3, 3);
  AddEventSystem();
  auto* home = Screen<UIHomeScreen>("Home");
  // Ties this screen to the Home type that the first route below names.
  home->screenLocalization = {ScreenType::Home};
  auto* button = MakeButton(UpgradeType::Speed, home->screenContent.get(), Vec2(0, -400));
  auto* manager = scene->CreateObject("UI")->AddComponent<UIManager>();
  manager->screens.emplace_back(home);
  manager->routes = {ScreenRoute{ScreenType::Home, {GameplayState::Home_Waiting}},
                     ScreenRoute{ScreenType::Gameplay, {GameplayState::Running}}};
  User().Gold(100);
  // The manager needs a tick to bring up the home screen; the tap point is then taken while it
  // shows.
  Tick();
  ASSERT_TRUE(home->ScreenEnable());
  const Vec2 at = CentreOf(button);

  GameplayManager::SetGameplayState(GameplayState::Running);
  ASSERT_FALSE(home->ScreenEnable());
  // Rules out the price as the reason: the tap that follows must fail only because the screen is
  // hidden.
  ASSERT_TRUE(button->affordable()) << "the button itself is still live";
  Tap(at);
  EXPECT_EQ(User().upgradeData.speedLevel, 0);
  EXPECT_EQ(User().gold, 100);

  GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
  // The counterpart of the first tap: same point, same gold, and now 10 is spent.
  Tap(at);
  EXPECT_EQ(User().upgradeData.speedLevel, 1) << "the same tap buys on the shown screen";
  EXPECT_EQ(User().gold, 90);
}

TEST_F(HomeScreen, BuyingOnlyBetweenRaces) {
  UseTables(3, 3, 3);
  User().gold = 100;
  auto* b = MakeButton(UpgradeType::Boost);
  // Set after the button is made, with gold to spare, so the state alone can refuse. BuyUpgrade is
  // called directly to show that the check sits there and not only in the button's listener.
  GameplayManager::state = GameplayState::Flying;
  b->BuyUpgrade();
  EXPECT_EQ(User().upgradeData.boostLevel, 0);
  EXPECT_EQ(User().gold, 100);
}

}  // namespace
}  // namespace updraft::game
