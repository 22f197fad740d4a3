#pragma once
// Runs one race after another. Owns the gameplay state (which follows the
// user's racer), the racers of the current race with their placings, and
// the end of a race: the reward, the level step and the events the screens,
// the camera, haptics and analytics listen to.
//
// One GameplayManager lives in the scene; its state, its racer list and its
// events are static so that any part of the game reads them directly.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterState.h"
#include "game/core/GameplayState.h"
#include "game/core/PlayerData.h"
#include "game/level/AirstripRegionType.h"
#include "game/progression/RewardBreakdown.h"

namespace updraft::game {

class UserData;

class CharacterBehaviour;
class LevelConstructor;
struct LevelAIData;
struct UpgradeUserData;

class GameplayManager : public Component {
  UPDRAFT_COMPONENT(GameplayManager)

 public:
  using PlayerList = std::vector<std::shared_ptr<PlayerData>>;

  // Authored.
  Ref<LevelConstructor> levelConstructor;  // may be absent
  Ref<CharacterBehaviour> characterModel;  // the racer template
  Ref<Transform> playersHolder;            // parent of the racers

  // Static state.
  static GameplayState state;
  static std::optional<PlayerList> players;  // absent until the first race is set up
  static Ref<LevelConstructor> constructor;
  // How the last race's reward was made, written before OnGameover or
  // OnCrash is raised (the game-over screen shows it as a receipt).
  static RewardBreakdown lastReward;

  static Event<GameplayState> OnChangeState;
  static Event<> OnStart;
  static Event<int32_t, int32_t, float> OnCrash;                 // placing, reward, level progress
  static Event<int32_t, int32_t, AirstripRegionType> OnGameover;  // placing, reward, landing region
  static Event<int32_t> OnPassLevel;                            // the new level
  // The level the race that just ended was played at. A won race's level
  // step is saved with its reward, before OnGameover, so listeners that name
  // the level played read it here rather than from the profile.
  static int32_t playedLevel;

  // Entry 0: the user's racer, or nothing.
  static std::shared_ptr<PlayerData> UserPlayer();
  static void UserPlayer(std::shared_ptr<PlayerData> value);

  static void SetGameplayState(GameplayState toState);
  static std::shared_ptr<PlayerData> GetPlayerData(int32_t index);

  void Visit(FieldVisitor& v) override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Racer tuning from the upgrade tables.
  static void UpdateCharacterStatus(CharacterBehaviour& characterer, const UpgradeUserData& userStatusLevel);
  static void UpdateCharacterStatus(CharacterBehaviour& characterer, const LevelAIData& status);
  static void UpdatePlayerCharacterStatus();
  static void UpdateCharactersPlacing();

 private:
  void Initialize();
  void UpdateGameplay(GameplayState toState);
  CharacterBehaviour* GetCharacter();
  std::shared_ptr<PlayerData> GetUserPlayer();
  std::shared_ptr<PlayerData> GetEnemyPlayer(int32_t index);
  void CleanGameplay();
  void ResetGameplay();
  void CleanTemplate();
  void UpdateLevel();
  static void SetHapticEvents(CharacterBehaviour& character);
  static void UpdateGameplayByCharacter(CharacterState toState);
  static void SetGameover();
  static void SetCrash();
  static void LogSavedResult(bool saved, const UserData& profile, int32_t reward);

  Subscription stateSubscription_ = 0;
  Subscription upgradeSubscription_ = 0;
};

}  // namespace updraft::game
