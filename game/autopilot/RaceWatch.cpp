/*
 * Turns the game's state, game-over and crash events into one finished RaceResult per race.
 * Home_Waiting clears the last result and calls onSetUp, Running attaches the ring counter to the
 * user's racer, and Flying stamps the take-off. The two ending events each copy current_, add
 * their own fields and pass the copy to End, which completes and stores it; until then result()
 * stays empty.
 */
#include "game/autopilot/RaceWatch.h"

#include "engine/core/Time.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"

namespace updraft::game {

RaceWatch::RaceWatch() {
  stateSub_ = GameplayManager::OnChangeState.Subscribe([this](GameplayState s) { OnState(s); });
  gameoverSub_ = GameplayManager::OnGameover.Subscribe([this](int32_t placing, int32_t, AirstripRegionType region) {
    RaceResult r = current_;
    r.placing = placing;
    r.region = region;
    End(r);
  });
  crashSub_ = GameplayManager::OnCrash.Subscribe([this](int32_t placing, int32_t, float) {
    RaceResult r = current_;
    r.placing = placing;
    r.crashed = true;
    End(r);
  });
}

RaceWatch::~RaceWatch() {
  GameplayManager::OnChangeState.Unsubscribe(stateSub_);
  GameplayManager::OnGameover.Unsubscribe(gameoverSub_);
  GameplayManager::OnCrash.Unsubscribe(crashSub_);
  StopWatchingBoosts();
}

// Each boost the user's racer starts is a ring flown through.
void RaceWatch::WatchBoosts() {
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  // The same racer may run again, and a second subscription would count each of its rings twice.
  if (!racer || racer == watched_.get()) return;
  StopWatchingBoosts();
  watched_ = racer;
  boostSub_ = racer->OnChangeBoost.Subscribe(*racer, [this](bool on) {
    if (on && !result_) ++current_.rings;
  });
}

void RaceWatch::StopWatchingBoosts() {
  if (CharacterBehaviour* racer = watched_.get(); racer && boostSub_) racer->OnChangeBoost.Unsubscribe(boostSub_);
  boostSub_ = 0;
  watched_ = nullptr;
}

void RaceWatch::OnState(GameplayState state) {
  if (state == GameplayState::Home_Waiting) {
    result_.reset();
    current_ = RaceResult{};
    current_.level = GameManager::User().level;
    flightStart_ = -1.0f;
    setUpAt_ = Time::time();
    // Called last, so the handler already sees a cleared result and the new set-up time.
    if (onSetUp) onSetUp();
  } else if (state == GameplayState::Running) {
    WatchBoosts();
  } else if (state == GameplayState::Flying) {
    flightStart_ = Time::time();
  }
}

// The race manager pays the reward before it raises OnGameover or OnCrash.
void RaceWatch::End(RaceResult r) {
  // The first ending wins: a crash or game over raised after the race is decided changes nothing
  // until the next Home_Waiting.
  if (result_) return;
  auto user = GameplayManager::UserPlayer();
  if (CharacterBehaviour* racer = user ? user->character.get() : nullptr) {
    r.coins = racer->Coins();
    heightAtEnd_ = racer->transform().position().y;
  }
  endedAt_ = Time::time();
  // A race that ends before any take-off has flight 0; one that took off at 3.00 and ended at
  // 15.35 has 12.35.
  r.flight = flightStart_ >= 0.0f ? endedAt_ - flightStart_ : 0.0f;
  goldAfter_ = GameManager::User().Gold();
  r.gold = goldAfter_;
  result_ = r;
}

}  // namespace updraft::game
