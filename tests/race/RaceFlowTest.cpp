/*
 * Tests the course of a race from waiting to reward by pushing racers into states by hand and
 * checking what the gameplay manager makes of it. The fixture writes level settings and a blank
 * profile, subscribes recorders to the manager's static events, and lets one tick build the race
 * from a racer template. Tests then set racer states and positions directly, mostly without input
 * or physics, and compare the recorded events with the profile and the racers. Many results arrive
 * inside the state change itself, so coins, positions and level bounds must be set before it.
 * Placings and the rivals' start need a tick or a direct update.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "RaceTestKit.h"
#include "engine/core/Log.h"
#include "engine/io/PreferenceStore.h"
#include "game/characters/AIController.h"
#include "game/characters/CharacterController.h"
#include "game/characters/CrownBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/level/LevelConstructor.h"
#include "game/progression/GameManager.h"
#include "game/progression/RewardManager.h"

#include "game/level/CoinBehaviour.h"

namespace updraft::game {
namespace {

using testing_kit::RaceTest;

// The recorders live in the fixture and are filled by lambdas that hold this. They are not cleared
// by StartRace, so a test that starts several races, or cares only about later events, clears them
// itself.
class RaceFlow : public RaceTest {
 protected:
  // A race of `lines` racers, set up by the manager's first frame.
  void StartRace(int lines, bool withConstructor = false) {
    // The settings are replaced as a whole here, so anything a test wrote into them before
    // StartRace is lost.
    LevelSettingsData& s = UseLevelSettings(lines);
    s.gameplaySettings.leapCharacterOffset = 10.0f;
    s.gameplaySettings.leapHeight = 5.0f;
    profile = &GameManager::User();
    // Starting from level 0 with no gold and no upgrades lets a test compare the profile directly
    // with one race's reward.
    profile->level = 0;
    profile->gold = 0;
    profile->upgradeData = {};
    // The subscriptions come before the manager's first tick, which already raises Home_Waiting.
    GameplayManager::OnChangeState.Subscribe([this](GameplayState g) { states.push_back(g); });
    GameplayManager::OnGameover.Subscribe([this](int p, int r, AirstripRegionType reg) {
      gameovers.push_back({p, r, static_cast<int>(reg)});
    });
    GameplayManager::OnCrash.Subscribe([this](int p, int r, float progress) {
      crashes.push_back({p, r});
      crashProgress.push_back(progress);
    });
    GameplayManager::OnPassLevel.Subscribe([this](int level) { passed.push_back(level); });
    GameplayManager::OnStart.Subscribe([this] { ++starts; });

    holder = scene->CreateObject("Players");
    GameObject* go = scene->CreateObject("Gameplay");
    // The manager's fields are filled in after it is added but before the tick below, because that
    // tick is when it reads them and builds the race.
    manager = go->AddComponent<GameplayManager>();
    manager->characterModel = MakeRacerTemplate();
    manager->playersHolder = &holder->transform();
    if (withConstructor) manager->levelConstructor = scene->CreateObject("Level")->AddComponent<LevelConstructor>();
    Tick();
  }

  // The racer template in the template store: body, capsule and a crown.
  CharacterBehaviour* MakeRacerTemplate() {
    // Built in the template store, not in the scene, so it takes no part in the race: the manager
    // puts copies of it under the holder. Racer and crown point at each other, and the tests reach
    // each copy's crown through its racer.
    Scene& store = TemplateStore();
    GameObject* root = store.CreateObject("Racer");
    root->tag = "Player";
    auto* rb = root->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    auto* col = root->AddComponent<CapsuleCollider>();
    auto* racer = root->AddComponent<CharacterBehaviour>();
    racer->body = rb;
    racer->bodyCollider = col;
    GameObject* crownObject = store.CreateObject("Crown", &root->transform());
    auto* crown = crownObject->AddComponent<CrownBehaviour>();
    crown->character = racer;
    racer->crown = crown;
    return racer;
  }

  // Looks the racer up afresh on each call, which matters because a return to Home_Waiting
  // replaces the racers. The index must be in range: GetPlayerData gives null outside it, and
  // nothing here checks.
  CharacterBehaviour& Racer(int index) { return *GameplayManager::GetPlayerData(index)->character; }
  // Moves a racer along the race only, keeping its height and its line.
  void PutAt(int index, float x) {
    Vec3 p = Racer(index).transform().position();
    Racer(index).transform().SetPosition({x, p.y, p.z});
  }
  // The result is ordered by player, not by rank: {2, 0, 1} means that player 0 is third, player 1
  // leads and player 2 is second.
  std::vector<int> Placings() {
    std::vector<int> out;
    for (auto& e : *GameplayManager::players) out.push_back(e->Placing());
    return out;
  }

  UserData* profile = nullptr;
  GameObject* holder = nullptr;
  GameplayManager* manager = nullptr;
  std::vector<GameplayState> states;
  // A row of gameovers is placing, reward and region as a number; a row of crashes is placing and
  // reward. The progress of a crash is a float and so has its own list.
  std::vector<std::vector<int>> gameovers, crashes;
  std::vector<float> crashProgress;
  std::vector<int> passed;
  int starts = 0;
};

TEST_F(RaceFlow, TheFirstFrameSetsUpARaceOfOneRacerPerLine) {
  StartRace(3);
  EXPECT_EQ(states, std::vector<GameplayState>{GameplayState::Home_Waiting});
  ASSERT_TRUE(GameplayManager::players.has_value());
  ASSERT_EQ(GameplayManager::players->size(), 3u);
  // Player 0 is the user, steered by a CharacterController; the others get an AIController.
  EXPECT_EQ(GameplayManager::UserPlayer(), GameplayManager::GetPlayerData(0));
  EXPECT_NE(Racer(0).GetComponent<CharacterController>(), nullptr);
  EXPECT_NE(Racer(1).GetComponent<AIController>(), nullptr);
  EXPECT_EQ(GameplayManager::GetPlayerData(3), nullptr);
  EXPECT_EQ(GameplayManager::GetPlayerData(-1), nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Racer(i).behaviourState, CharacterState::Idle);
    // A placement of -1 stands for not placed yet, as opposed to 0 for the leader.
    EXPECT_EQ(GameplayManager::GetPlayerData(i)->placement, -1);
    EXPECT_FALSE(Racer(i).crown->enabled()) << "nobody leads before the flight";
    EXPECT_EQ(&Racer(i).transform().parent()->gameObject(), holder);
    EXPECT_NEAR(Racer(i).transform().forward().x, 1.0f, 1e-5) << "racers face along the race";
  }
}

// Each case starts from waiting, so the table shows what a racer state causes by itself. Flying
// raises nothing even then: the game's Flying hangs on TakeOff alone.
TEST_F(RaceFlow, TheGameplayStateFollowsTheUserRacer) {
  StartRace(1);
  struct Case {
    CharacterState racer;
    bool changes;
    GameplayState gameplay;
  } cases[] = {
      {CharacterState::Running, true, GameplayState::Running},
      {CharacterState::TakeOff, true, GameplayState::Flying},
      {CharacterState::Flying, false, {}},
      {CharacterState::Landing, true, GameplayState::Landing},
      {CharacterState::Die, true, GameplayState::Crash},
      {CharacterState::Celebration, true, GameplayState::Game_Over},
      {CharacterState::Idle, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToString(c.racer));
    // This builds a new race, so the racer must be fetched after it. The list is cleared only
    // afterwards, or the Home_Waiting raised here would count as a result of the case.
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
    Tick();
    states.clear();
    Racer(0).SetBehaviourState(c.racer);
    if (c.changes) {
      EXPECT_EQ(states, std::vector<GameplayState>{c.gameplay});
      EXPECT_EQ(GameplayManager::state, c.gameplay);
    } else {
      EXPECT_TRUE(states.empty());
    }
  }
}

TEST_F(RaceFlow, RivalsRunWhenTheUserRuns) {
  StartRace(3);
  // Several idle ticks first show that the rivals wait for the user and do not start on their own.
  Tick(5);
  EXPECT_EQ(Racer(1).behaviourState, CharacterState::Idle);
  Racer(0).SetBehaviourState(CharacterState::Running);
  Tick();
  EXPECT_EQ(Racer(1).behaviourState, CharacterState::Running);
  EXPECT_EQ(Racer(2).behaviourState, CharacterState::Running);
}

TEST_F(RaceFlow, ACrashedRivalFallsBehindEveryoneStillFlying) {
  StartRace(3);
  GameplayManager::SetGameplayState(GameplayState::Flying);
  EXPECT_EQ(starts, 1);
  std::vector<std::pair<int, int>> changes;
  for (int i = 0; i < 3; ++i)
    GameplayManager::GetPlayerData(i)->OnChangePlacing.Subscribe([&changes, i](int p) { changes.emplace_back(i, p); });
  PutAt(0, 10.0f);
  PutAt(1, 30.0f);
  PutAt(2, 20.0f);
  // Called directly instead of through a tick, so the racers stay exactly where they were put.
  // With x at 10, 30 and 20 the order is player 1, 2, 0.
  GameplayManager::UpdateCharactersPlacing();
  EXPECT_EQ(Placings(), (std::vector<int>{2, 0, 1}));
  EXPECT_TRUE(Racer(1).crown->enabled());
  // The leader crashes: it drops behind at once, whatever its position.
  Racer(1).SetBehaviourState(CharacterState::Die);
  // Drops the changes from the first placing, so that only those caused by the crash are compared.
  changes.clear();
  GameplayManager::UpdateCharactersPlacing();
  // Player 1 is still furthest ahead at x = 30 but comes last. The two still flying move up:
  // player 2 at 20 leads and player 0 at 10 is second.
  EXPECT_EQ(Placings(), (std::vector<int>{1, 2, 0}));
  // The changes are raised in order of the new placing, from the leader down, not in order of
  // player.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 0}, {0, 1}, {1, 2}}));
  EXPECT_FALSE(Racer(1).crown->enabled());
  EXPECT_TRUE(Racer(2).crown->enabled());
  // Unchanged placings raise nothing.
  changes.clear();
  GameplayManager::UpdateCharactersPlacing();
  EXPECT_TRUE(changes.empty());
}

TEST_F(RaceFlow, PlacingsFreezeOnceTheUserBeginsItsLandingApproach) {
  StartRace(2);
  GameplayManager::SetGameplayState(GameplayState::Flying);
  PutAt(0, 50.0f);
  PutAt(1, 40.0f);
  Tick();
  ASSERT_EQ(Placings(), (std::vector<int>{0, 1}));
  Racer(0).SetBehaviourState(CharacterState::Landing);
  // At 80 against 50 the rival would now lead if placings were still being updated.
  PutAt(1, 80.0f);
  Tick();
  EXPECT_EQ(Placings(), (std::vector<int>{0, 1}));
  Racer(0).SetBehaviourState(CharacterState::Celebration);
  ASSERT_EQ(gameovers.size(), 1u);
  EXPECT_EQ(gameovers[0][0], 0) << "the placing at the start of the approach counts";
  // OnPassLevel carries the new level, so a win on level 0 reports 1.
  EXPECT_EQ(passed, std::vector<int>{1});
  EXPECT_EQ(profile->level, 1);
}

TEST_F(RaceFlow, WithOneLineThereIsNoRivalAndEverySafeLandingWins) {
  StartRace(1);
  ASSERT_EQ(GameplayManager::players->size(), 1u);
  Racer(0).SetBehaviourState(CharacterState::Running);
  Racer(0).SetBehaviourState(CharacterState::TakeOff);
  // The placement is given during a tick in flight; without this one the user would land unplaced.
  Tick();
  EXPECT_EQ(GameplayManager::UserPlayer()->placement, 0);
  Racer(0).coinsCount = 7;
  Racer(0).SetBehaviourState(CharacterState::Landing);
  Racer(0).SetBehaviourState(CharacterState::Celebration);
  // There is no airstrip in this scene, so the landing has the region Unknown, whose number is the
  // last 0 in the row expected below.
  const int reward = RewardManager::GetGameOverReward(0, 0, AirstripRegionType::Unknown, 7);
  ASSERT_EQ(gameovers.size(), 1u);
  EXPECT_EQ(gameovers[0], (std::vector<int>{0, reward, 0}));
  EXPECT_EQ(GameplayManager::lastReward, RewardManager::GetGameOverBreakdown(0, 0, AirstripRegionType::Unknown, 7));
  EXPECT_EQ(profile->gold, reward);
  EXPECT_EQ(passed, std::vector<int>{1});
  EXPECT_EQ(states.back(), GameplayState::Game_Over);
}

TEST_F(RaceFlow, AWonRaceSavesItsRewardAndLevelStepInOneWriteBeforeAnyEventReportsThem) {
  StartRace(1);
  profile->gold = 10;
  std::vector<std::string> storedAtEvents;
  // Reads the saved profile as text at the moment of an event, so the check sees what was stored
  // then and not what the race ends with.
  auto stored = [] { return PreferenceStore::GetString(UserData::databaseKey, ""); };
  profile->OnChangeLevel.Subscribe([&](int32_t) { storedAtEvents.push_back(stored()); });
  GameplayManager::OnGameover.Subscribe([&](int, int, AirstripRegionType) { storedAtEvents.push_back(stored()); });
  Racer(0).coinsCount = 5;
  Racer(0).SetBehaviourState(CharacterState::Running);
  Racer(0).SetBehaviourState(CharacterState::TakeOff);
  Tick();
  Racer(0).SetBehaviourState(CharacterState::Landing);
  Racer(0).SetBehaviourState(CharacterState::Celebration);
  ASSERT_EQ(gameovers.size(), 1u);
  const int32_t gold = 10 + gameovers[0][1];
  EXPECT_EQ(profile->gold, gold);
  EXPECT_EQ(profile->level, 1);
  // The level that was played stays at 0 although the profile has already moved on to 1.
  EXPECT_EQ(GameplayManager::playedLevel, 0);
  // One entry comes from the level change and one from the game over; both must already hold the
  // final gold and level.
  ASSERT_EQ(storedAtEvents.size(), 2u);
  for (const std::string& text : storedAtEvents) {
    Json j = Json::parse(text);
    EXPECT_EQ(j["gold"], gold);
    EXPECT_EQ(j["level"], 1) << "the level step is in the same save as the reward";
  }
}

TEST_F(RaceFlow, ACrashWhileRunningReportsNoPlacingAndTheProgressOfThatPoint) {
  StartRace(2);
  // No level constructor runs in this race, so the bounds are set by hand. From 0 over a length of
  // 100, x = 25 gives a progress of 0.25.
  LevelConstructor::levelPivot = 0.0f;
  LevelConstructor::levelLenght = 100.0f;
  Racer(0).SetBehaviourState(CharacterState::Running);
  PutAt(0, 25.0f);
  Racer(0).coinsCount = 3;
  Racer(0).SetBehaviourState(CharacterState::Die);
  ASSERT_EQ(crashes.size(), 1u);
  const int reward = RewardManager::GetCrashReward(0, 0.25f, 3);
  // The placing is -1 because the racer never flew and so was never placed.
  EXPECT_EQ(crashes[0], (std::vector<int>{-1, reward}));
  EXPECT_EQ(GameplayManager::lastReward, RewardManager::GetCrashBreakdown(0, 0.25f, 3)) << "the receipt of this crash";
  EXPECT_FLOAT_EQ(crashProgress[0], 0.25f);
  EXPECT_EQ(profile->gold, reward);
  EXPECT_EQ(profile->level, 0) << "a crash never changes the level";
  EXPECT_TRUE(passed.empty());
}

// A coin still flying to the racer when it touches down or crashes is paid
// with that race, not after it.
TEST_F(RaceFlow, ACoinTouchedJustBeforeTheEndIsPaid) {
  for (CharacterState end : {CharacterState::Celebration, CharacterState::Die}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Each ending needs its own clean profile and race, or the gold of the first would be counted
    // in the second.
    StartFresh();
    StartRace(1);
    LevelConstructor::levelPivot = 0.0f;
    LevelConstructor::levelLenght = 100.0f;
    Racer(0).SetBehaviourState(CharacterState::Running);
    Racer(0).SetBehaviourState(CharacterState::TakeOff);
    GameObject* go = scene->CreateObject("Coin");
    go->transform().SetPosition(Racer(0).transform().position() + Vec3(5, 0, 0));
    auto* coin = go->AddComponent<CoinBehaviour>();
    coin->value = 6;
    // The collecting is started by hand in place of a physics contact, and no tick follows before
    // the race ends. The coin therefore has no time to arrive, and its 6 can only be counted by
    // the ending itself.
    coin->CharacterCollect(Racer(0));
    coin->hasCollected = true;
    // A celebration is reached through Landing, while a crash may come straight from the air.
    if (end == CharacterState::Celebration) Racer(0).SetBehaviourState(CharacterState::Landing);
    Racer(0).SetBehaviourState(end);
    EXPECT_EQ(Racer(0).Coins(), 6);
    EXPECT_EQ(GameplayManager::lastReward.collectedCoins, 6) << "counted in the reward";
    EXPECT_EQ(profile->gold, GameplayManager::lastReward.total);
  }
}

TEST_F(RaceFlow, LandingLanesGiveTheUserItsLaneAndDealTheRest) {
  struct Case {
    int userLanding;
    std::set<int> rivalsFrom;
  } cases[] = {{1, {0, 2}}, {0, {1, 2}}, {7, {0, 1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userLanding);
    StartFresh();
    states.clear();
    LevelManager::settings.gameplaySettings.userLandingIndex = c.userLanding;
    StartRace(3, true);
    // StartRace rewrote the settings: set the lane again and rebuild.
    LevelManager::settings.gameplaySettings.userLandingIndex = c.userLanding;
    // Going back to waiting deals the lanes again, now with the wanted user lane.
    GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
    EXPECT_EQ(Racer(0).landingLineIndex, c.userLanding);
    std::set<int> rivals;
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(Racer(i).lineIndex, i);
      EXPECT_TRUE(c.rivalsFrom.count(Racer(i).landingLineIndex)) << Racer(i).landingLineIndex;
      rivals.insert(Racer(i).landingLineIndex);
      // On the start of its line: behind the origin, on the plain, at the line's depth.
      EXPECT_NEAR(Racer(i).transform().position().x, -10.0f, 1e-4);
      // The expected numbers come from the settings: leapCharacterOffset 10 puts x at -10,
      // leapHeight 5 is the height, and line i has a depth of 4 * i.
      EXPECT_NEAR(Racer(i).transform().position().y, 5.0f, 1e-4);
      EXPECT_NEAR(Racer(i).transform().position().z, 4.0f * i, 1e-4);
    }
    // Two rivals leave two different numbers in the set only if no lane was dealt twice.
    EXPECT_EQ(rivals.size(), 2u) << "each lane once";
  }
}

TEST_F(RaceFlow, AnUpgradeBoughtWhileWaitingRetunesTheUserRacerAtOnce) {
  StartRace(2);
  const float before = Racer(0).settings.flyingSpeed;
  EXPECT_EQ(before, UpgradeManager::GetSpeed(0).value);
  profile->SetUpgradeLevel(UpgradeType::Speed, 3);
  // No tick lies between the purchase and this check, so the new value has to come from the
  // profile's change itself.
  EXPECT_EQ(Racer(0).settings.flyingSpeed, UpgradeManager::GetSpeed(3).value);
  profile->SetUpgradeLevel(UpgradeType::Boost, 2);
  EXPECT_EQ(Racer(0).settings.boostSpeed, UpgradeManager::GetBoost(2).value);
}

TEST_F(RaceFlow, RivalTuningComesFromTheLevelsAiData) {
  StartRace(1);
  LevelAIData ai;
  // Equal ends in both the level range and the added range leave nothing to chance: the speed is
  // half of the level 2 value plus 1. The boost has no added range, so it is just twice the level
  // 1 value.
  ai.speedStatus = AIUpgradeStatus(2, 2, 0.5f, std::make_shared<RangeValueFloat>(1.0f, 1.0f));
  ai.boostStatus = AIUpgradeStatus(1, 1, 2.0f);
  GameplayManager::UpdateCharacterStatus(Racer(0), ai);
  EXPECT_FLOAT_EQ(Racer(0).settings.flyingSpeed, 0.5f * UpgradeManager::GetSpeed(2).value + 1.0f);
  EXPECT_FLOAT_EQ(Racer(0).settings.boostSpeed, 2.0f * UpgradeManager::GetBoost(1).value);
}

TEST_F(RaceFlow, WaitingAgainRebuildsTheRace) {
  StartRace(2);
  CharacterBehaviour* old = &Racer(0);
  GameplayManager::SetGameplayState(GameplayState::Home_Waiting);
  EXPECT_NE(&Racer(0), old);
  // The old racer is asked before the tick, and the holder is counted after it, so the count does
  // not depend on objects leaving the holder within the state change.
  EXPECT_TRUE(old->IsDestroyed());
  Tick();
  EXPECT_EQ(holder->transform().childCount(), 2);
}

TEST_F(RaceFlow, WithoutARacerTemplateNoRaceIsSetUpAndTheGameGoesOn) {
  LogCapture log;
  UseLevelSettings(2);
  GameObject* go = scene->CreateObject("Gameplay");
  go->AddComponent<GameplayManager>();
  // Several ticks show that the manager keeps running after the error instead of failing on a
  // later frame.
  Tick(3);
  EXPECT_TRUE(log.ContainsError("characterModel"));
  EXPECT_EQ(GameplayManager::UserPlayer(), nullptr);
}

// StartRace is not used here because the holder must have children before the manager's first
// tick. Left in place, the two would make three children with the one real racer.
TEST_F(RaceFlow, TemplateRacersUnderTheHolderAreClearedAtStart) {
  holder = scene->CreateObject("Players");
  scene->CreateObject("Editing copy", &holder->transform());
  scene->CreateObject("Another", &holder->transform());
  UseLevelSettings(1);
  GameObject* go = scene->CreateObject("Gameplay");
  manager = go->AddComponent<GameplayManager>();
  manager->characterModel = MakeRacerTemplate();
  manager->playersHolder = &holder->transform();
  Tick(2);
  ASSERT_EQ(holder->transform().childCount(), 1);
  EXPECT_EQ(holder->transform().GetChild(0)->gameObject().name, "Racer");
}

}  // namespace
}  // namespace updraft::game
