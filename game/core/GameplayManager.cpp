/*
 * Runs a race from set-up to pay-out as a state machine held in static members. The user's racer
 * reports its state changes, these are mapped to gameplay states, and SetGameplayState stores the
 * state and raises OnChangeState, which the component itself listens to. Waiting at home rebuilds
 * the racers and the level, flying announces the start, and a crash or game over works out the
 * reward and saves it. The user stays at the front of the player list, while the race order is
 * worked out on a sorted copy.
 */
#include "game/core/GameplayManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "game/characters/AIController.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/CharacterController.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelManager.h"
#include "game/progression/GameManager.h"
#include "game/level/CoinBehaviour.h"
#include "game/progression/RewardManager.h"
#include "game/progression/UpgradeManager.h"
#include "game/services/HapticManager.h"
#include "game/themes/ThemeManager.h"

namespace updraft::game {

GameplayState GameplayManager::state = GameplayState::Home_Waiting;
std::optional<GameplayManager::PlayerList> GameplayManager::players;
Ref<LevelConstructor> GameplayManager::constructor;
RewardBreakdown GameplayManager::lastReward;
Event<GameplayState> GameplayManager::OnChangeState;
Event<> GameplayManager::OnStart;
Event<int32_t, int32_t, float> GameplayManager::OnCrash;
Event<int32_t, int32_t, AirstripRegionType> GameplayManager::OnGameover;
Event<int32_t> GameplayManager::OnPassLevel;
int32_t GameplayManager::playedLevel = 0;

namespace {
// Each static defined above has its line here. A new one needs a line too, or it would carry its
// value over a reset.
StaticReset reset_([] {
  GameplayManager::state = GameplayState::Home_Waiting;
  GameplayManager::players.reset();
  GameplayManager::constructor = nullptr;
  GameplayManager::lastReward = {};
  GameplayManager::OnChangeState.Clear();
  GameplayManager::OnStart.Clear();
  GameplayManager::OnCrash.Clear();
  GameplayManager::OnGameover.Clear();
  GameplayManager::OnPassLevel.Clear();
  GameplayManager::playedLevel = 0;
});
}  // namespace

void GameplayManager::Visit(FieldVisitor& v) {
  Field(v, "levelConstructor", levelConstructor);
  Field(v, "characterModel", characterModel);
  Field(v, "playersHolder", playersHolder);
}

// ---------------------------------------------------------------------------
// Static access
// ---------------------------------------------------------------------------
std::shared_ptr<PlayerData> GameplayManager::UserPlayer() {
  if (!players || players->empty()) return nullptr;
  return players->front();
}

// Replaces the front entry and leaves the other racers at their indices. With no list, or an empty
// one, it starts a list of one.
void GameplayManager::UserPlayer(std::shared_ptr<PlayerData> value) {
  if (players && !players->empty()) {
    players->front() = std::move(value);
  } else {
    players = PlayerList{std::move(value)};
  }
}

void GameplayManager::SetGameplayState(GameplayState toState) {
  // Stored before the event, so a listener that reads the state sees the new one. There is no test
  // for an equal state: setting Home_Waiting again sets up the race again.
  state = toState;
  OnChangeState.Raise(state);
}

std::shared_ptr<PlayerData> GameplayManager::GetPlayerData(int32_t index) {
  if (!players || index < 0 || index >= static_cast<int32_t>(players->size())) return nullptr;
  return (*players)[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Life of the component
// ---------------------------------------------------------------------------
// Set up on Start rather than on Awake: by then every object of the scene,
// the level constructor among them, is awake.
void GameplayManager::Start() { Initialize(); }

void GameplayManager::Initialize() {
  constructor = levelConstructor;
  CleanTemplate();
  upgradeSubscription_ = GameManager::User().OnUpgradeCharacter.Subscribe([](UpgradeType) {
    UpdatePlayerCharacterStatus();
  });
  // Subscribed, with the constructor already stored, before the state is set below: that first
  // Home_Waiting event is what builds the first race.
  stateSubscription_ = OnChangeState.Subscribe([this](GameplayState s) { UpdateGameplay(s); });
  SetGameplayState(GameplayState::Home_Waiting);
}

// OnChangeState is static and its handler captures this, so the handler must not outlive the
// component. A handle of 0 means not subscribed, which covers an object destroyed before Start
// ran.
void GameplayManager::OnDestroy() {
  if (stateSubscription_) OnChangeState.Unsubscribe(stateSubscription_);
  if (upgradeSubscription_) GameManager::User().OnUpgradeCharacter.Unsubscribe(upgradeSubscription_);
  stateSubscription_ = upgradeSubscription_ = 0;
}

void GameplayManager::CleanTemplate() {
  // Clears whatever the scene holds under the parent that the racers are later created in. Racers
  // of later races are removed by CleanGameplay instead.
  if (auto* holder = playersHolder.get()) gameObject().scene().DestroyChildren(&holder->gameObject());
}

void GameplayManager::Update() {
  // Once the user's racer is landing or has crashed, this stops refreshing the order, so a rival
  // that passes during the landing does not take the place through this call.
  if (state == GameplayState::Flying) UpdateCharactersPlacing();
}

void GameplayManager::UpdateGameplay(GameplayState toState) {
  switch (toState) {
    case GameplayState::Home_Waiting: ResetGameplay(); break;
    case GameplayState::Flying: OnStart.Raise(); break;
    case GameplayState::Game_Over: SetGameover(); break;
    case GameplayState::Crash: SetCrash(); break;
    case GameplayState::Running:
    case GameplayState::Landing: break;
  }
}

// ---------------------------------------------------------------------------
// Setting up a race
// ---------------------------------------------------------------------------
void GameplayManager::CleanGameplay() {
  if (players)
    for (auto& entry : *players)
      if (entry && entry->character) entry->character->DestroyCharacter();
  // Left empty rather than unset, so UserPlayer() returns null until the user is put in front
  // again.
  players = PlayerList{};
}

void GameplayManager::ResetGameplay() {
  CleanGameplay();
  // Tested after the clean-up, so without a template the old race is gone and the player list
  // stays empty.
  if (!characterModel) {
    Log::Error("GameplayManager: no racer template (characterModel); no race can be set up");
    return;
  }
  // The user comes first: index 0 is the user everywhere, and GetEnemyPlayer reads this entry to
  // give each pilot its userCharacter.
  UserPlayer(GetUserPlayer());
  CharacterBehaviour& user = *UserPlayer()->character;
  // The rivals are not subscribed, so a rival that crashes or lands leaves the gameplay state
  // alone.
  user.OnChangeBehaviour.Subscribe(&GameplayManager::UpdateGameplayByCharacter);
  SetHapticEvents(user);

  // The count includes the user: 5 gives rivals with indices 1 to 4.
  const int32_t count = LevelManager::Settings().PlayerCount();
  for (int32_t index = 1; index < count; ++index) players->push_back(GetEnemyPlayer(index));

  for (auto& entry : *players) {
    if (auto* crown = entry->character ? entry->character->crown.get() : nullptr) crown->SetActive(entry->placement == 0);
    // The handler is stored in the player's own event. A shared pointer in it would make the entry
    // own itself, and it would never be freed.
    std::weak_ptr<PlayerData> weak = entry;
    entry->OnChangePlacing.Subscribe([weak](int32_t placing) {
      auto self = weak.lock();
      if (!self || !self->character) return;
      if (auto* crown = self->character->crown.get()) crown->SetActive(placing == 0);
    });
  }
  // Comes after the player list is complete, because it deals lines to the racers and places them.
  UpdateLevel();
}

CharacterBehaviour* GameplayManager::GetCharacter() {
  // Turned and told before it wakes that it is initialised at once: its
  // ragdoll wakes animated, so the bones never join the physics world only
  // to leave it again in Initialize.
  GameObject* copy = gameObject().scene().InstantiatePlaced(
      characterModel->gameObject(), playersHolder.get(), [](GameObject& racer) {
        racer.transform().SetLocalRotation(math::Euler(0.0f, 90.0f, 0.0f));  // forward onto +x, along the race
        if (auto* behaviour = racer.GetComponent<CharacterBehaviour>())
          if (CharacterRagdoll* body = behaviour->characterBody.get()) body->startAnimated = true;
      });
  auto* racer = copy->GetComponent<CharacterBehaviour>();
  racer->Initialize();
  return racer;
}

std::shared_ptr<PlayerData> GameplayManager::GetUserPlayer() {
  CharacterBehaviour* racer = GetCharacter();
  auto* controller = racer->gameObject().AddComponent<CharacterController>();
  controller->Initialize(racer);
  // The type of the second argument picks the overload: the user's upgrade levels are looked up
  // directly, while a rival's AI data goes through random draws.
  UpdateCharacterStatus(*racer, GameManager::User().upgradeData);
  return std::make_shared<PlayerData>(racer);
}

std::shared_ptr<PlayerData> GameplayManager::GetEnemyPlayer(int32_t index) {
  CharacterBehaviour* racer = GetCharacter();
  auto* pilot = racer->gameObject().AddComponent<AIController>();
  // Every rival reads the same record, that of the user's current level; the index and the random
  // draws set them apart.
  LevelData record = LevelManager::GetLevel(GameManager::User().level);
  pilot->Initialize(racer, record.aiData, index);
  if (auto user = UserPlayer()) pilot->userCharacter = user->character;
  UpdateCharacterStatus(*racer, record.aiData);
  return std::make_shared<PlayerData>(racer);
}

void GameplayManager::UpdateCharacterStatus(CharacterBehaviour& characterer, const UpgradeUserData& userStatusLevel) {
  characterer.settings.flyingSpeed = UpgradeManager::GetSpeed(userStatusLevel.speedLevel).value;
  characterer.settings.boostSpeed = UpgradeManager::GetBoost(userStatusLevel.boostLevel).value;
}

void GameplayManager::UpdateCharacterStatus(CharacterBehaviour& characterer, const LevelAIData& status) {
  // The draws go in this order: speed level, boost level, speed offset, boost offset.
  const int32_t speedLevel = status.speedStatus.levelRange->Random();
  const int32_t boostLevel = status.boostStatus.levelRange->Random();
  // Reordering these statements would shift the random sequence, and the same seed would then give
  // other speeds.
  const float flyingSpeed = status.speedStatus.GetValue(UpgradeManager::GetSpeed(speedLevel).value);
  const float boostSpeed = status.boostStatus.GetValue(UpgradeManager::GetBoost(boostLevel).value);
  characterer.settings.flyingSpeed = flyingSpeed;
  characterer.settings.boostSpeed = boostSpeed;
}

// Runs on an upgrade through the subscription made in Initialize, so a racer already waiting gets
// its new speeds without the race being set up again. With no user yet, only the theme is
// refreshed.
void GameplayManager::UpdatePlayerCharacterStatus() {
  auto user = UserPlayer();
  if (user && user->character) UpdateCharacterStatus(*user->character, GameManager::User().upgradeData);
  ThemeManager::SetPlayerTheme();
}

void GameplayManager::UpdateLevel() {
  if (auto* levelBuilder = constructor.get()) {
    levelBuilder->BakeLevel(GameManager::User().level);
    const int32_t n = players ? static_cast<int32_t>(players->size()) : 0;
    std::vector<int32_t> pool;
    for (int32_t i = 0; i < n; ++i) pool.push_back(i);
    const int32_t userLanding = LevelManager::Settings().gameplaySettings.userLandingIndex;
    for (int32_t index = 0; index < n; ++index) {
      int32_t landing;
      if (index == 0) {
        landing = userLanding;
        // A user landing outside the pool, such as 7 with 4 racers, removes nothing. The rivals
        // then draw from all 4 lines.
        if (auto it = std::find(pool.begin(), pool.end(), landing); it != pool.end()) pool.erase(it);
      } else {
        // The pool cannot be empty here: at least n - 1 lines are left for the n - 1 rivals, and
        // each takes one.
        const int32_t k = Random::Range(0, static_cast<int32_t>(pool.size()));
        landing = pool[static_cast<size_t>(k)];
        pool.erase(pool.begin() + k);
      }
      CharacterBehaviour* racer = (*players)[static_cast<size_t>(index)]->character.get();
      // Tested after the draw, so a missing racer still uses up its landing line.
      if (!racer) continue;
      racer->lineIndex = index;
      racer->landingLineIndex = landing;
      levelBuilder->SetCharacterLeapPosition(racer, index);
    }
  }
  // Themes are applied even when there is no constructor, and after the racers have been created.
  ThemeManager::SetLevelTheme();
  ThemeManager::SetPlayerTheme();
}

// ---------------------------------------------------------------------------
// During the race
// ---------------------------------------------------------------------------
void GameplayManager::UpdateGameplayByCharacter(CharacterState toState) {
  switch (toState) {
    case CharacterState::Running: SetGameplayState(GameplayState::Running); break;
    // Take-off already counts as flying, so the racer's own Flying state, which follows in the
    // last cases, raises nothing more.
    case CharacterState::TakeOff: SetGameplayState(GameplayState::Flying); break;
    case CharacterState::Landing: SetGameplayState(GameplayState::Landing); break;
    case CharacterState::Die: SetGameplayState(GameplayState::Crash); break;
    // The race is over when the racer celebrates, not when it starts to land.
    case CharacterState::Celebration: SetGameplayState(GameplayState::Game_Over); break;
    case CharacterState::Idle:
    case CharacterState::Flying: break;
  }
}

// ResetGameplay calls this for the user's racer alone, so the rivals give no haptic pulses.
void GameplayManager::SetHapticEvents(CharacterBehaviour& character) {
  character.OnChangeBehaviour.Subscribe([](CharacterState s) {
    if (s == CharacterState::TakeOff) HapticManager::Call(HapticStrength::Medium);
  });
  character.OnChangeBoost.Subscribe([](bool on) {
    // The event also reports the end of a boost, which gives no pulse.
    if (on) HapticManager::Call(HapticStrength::Hard);
  });
  character.OnChangeCoins.Subscribe([](int32_t) { HapticManager::Call(HapticStrength::Medium); });
}

void GameplayManager::UpdateCharactersPlacing() {
  if (!players || players->empty()) return;
  // Each racer's standing read once; the same stable sort of the same
  // standings gives the same order as comparing the racers themselves.
  struct Standing {
    std::shared_ptr<PlayerData> player;  // held: a listener of Placing may drop the list
    bool dead;
    float x;
  };
  // A copy is sorted because the player list must keep its own order, with the user at index 0.
  std::vector<Standing> sorted;
  sorted.reserve(players->size());
  for (auto& entry : *players)
    if (entry && entry->character)
      sorted.push_back({entry, entry->character->behaviourState == CharacterState::Die,
                        entry->character->transform().position().x});
  // Crashed racers fall behind every racer still in the race; otherwise the
  // one further along the race leads.
  std::stable_sort(sorted.begin(), sorted.end(), [](const Standing& a, const Standing& b) {
    // True when only b has crashed. A crashed racer at x 120 with live ones at 80 and 100 gives
    // the order 100, 80, 120.
    if (a.dead != b.dead) return b.dead;
    // Equal positions compare as neither before the other, and the stable sort then keeps list
    // order, so the user wins a tie.
    return a.x > b.x;
  });
  // Place 0 is the leader. The same 0 switches the crown on and counts as a win in SetGameover.
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i].player->Placing(static_cast<int32_t>(i));
}

// ---------------------------------------------------------------------------
// The end of a race
// ---------------------------------------------------------------------------
// What the end of the race left in the saved profile: soak and kill tests
// read it back to check that no progress is lost.
// Said once the profile is on disk (the store's writing thread says it).
void GameplayManager::LogSavedResult(bool saved, const UserData& profile, int32_t reward) {
  if (saved)
    Log::Info("Race result saved: level {} gold {} reward {}", profile.level, profile.gold, reward);
  else
    Log::Error("Race result not saved yet: level {} gold {} reward {} (kept; written with the next save)",
               profile.level, profile.gold, reward);
}

void GameplayManager::SetGameover() {
  auto user = UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  const AirstripRegionType region = racer ? racer->GetLandingRegion() : AirstripRegionType::Unknown;
  // Must come before Coins() is read below, or the coins in flight would be missing from the
  // reward.
  if (racer) CoinBehaviour::RegisterCoinsInFlight(*racer);  // coins still flying are paid too
  UserData& profile = GameManager::User();
  // Copied before the profile changes, so the reward and playedLevel belong to the level just
  // raced, even when a win moves the profile on.
  const int32_t level = profile.level;
  // With no user the place is -1, which can't pass for a win.
  const int32_t placing = user ? user->placement : -1;
  const int32_t coins = racer ? racer->Coins() : 0;
  lastReward = RewardManager::GetGameOverBreakdown(level, placing, region, coins);
  const int32_t reward = lastReward.total;
  // The reward and the level step are one save, made before any event
  // reports the race: a kill at any moment keeps both or neither. It is
  // written off the frame.
  const bool won = placing == 0;
  playedLevel = level;
  // The reward is captured by value because the callback can run on the writing thread after this
  // function has returned. Gold and level go in one change so that they are saved together.
  profile.ChangeInBackground(ProfileChange{.goldAdded = reward, .levelsAdded = won ? 1 : 0},
                             [reward](bool saved, const UserData& asSaved) { LogSavedResult(saved, asSaved, reward); });
  OnGameover.Raise(placing, reward, region);
  // Reads the level from the profile again after the change, unlike the copy above, and follows
  // OnGameover, so listeners hear of the finished race first.
  if (won) OnPassLevel.Raise(profile.level);
}

void GameplayManager::SetCrash() {
  auto user = UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  // Without a racer, progress is measured from the origin.
  const Vec3 point = racer ? racer->transform().position() : Vec3(0.0f);
  const float progress = LevelConstructor::GetLevelProgress(point);
  if (racer) CoinBehaviour::RegisterCoinsInFlight(*racer);  // coins still flying are paid too
  UserData& profile = GameManager::User();
  const int32_t level = profile.level;
  const int32_t coins = racer ? racer->Coins() : 0;
  // A crash is paid by progress along the level and by coins; place and landing region play no
  // part.
  lastReward = RewardManager::GetCrashBreakdown(level, progress, coins);
  const int32_t reward = lastReward.total;
  playedLevel = level;
  // Only gold is asked for here: a crash brings no level step.
  profile.ChangeInBackground(ProfileChange{.goldAdded = reward},
                             [reward](bool saved, const UserData& asSaved) { LogSavedResult(saved, asSaved, reward); });
  // The place is passed on for listeners, with -1 when there is no user.
  OnCrash.Raise(user ? user->placement : -1, reward, progress);
}

}  // namespace updraft::game
