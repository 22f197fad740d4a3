/*
 * Checks the constructor's position arithmetic by writing the static level and settings fields by
 * hand, without baking a level, and relies on the GameTest base to reset static state around each
 * test.
 */
#include <gtest/gtest.h>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelManager.h"

namespace updraft::game {
namespace {

using testing::GameTest;

class LevelConstructorTest : public GameTest {};

// Progress is the distance past the pivot over the length, held between 0 and 1: x 25 of 100 gives
// 0.25, -3 gives 0 and 130 gives 1. Height and depth play no part.
TEST_F(LevelConstructorTest, ProgressIsLinearInXBetweenStartAndEnd) {
  LevelConstructor::levelPivot = 0;
  LevelConstructor::levelLenght = 100;
  struct Case {
    float x, progress;
  };
  for (Case c : {Case{-3, 0}, Case{0, 0}, Case{25, 0.25f}, Case{100, 1}, Case{130, 1}}) {
    SCOPED_TRACE(c.x);
    EXPECT_FLOAT_EQ(LevelConstructor::GetLevelProgress({c.x, 50, -7}), c.progress);
  }
  LevelConstructor::levelLenght = 0;  // an empty level: anything past the start is its end
  EXPECT_FLOAT_EQ(LevelConstructor::GetLevelProgress({1, 0, 0}), 1.0f);
}

TEST_F(LevelConstructorTest, LeapPositionIsTheStartOfTheClampedLine) {
  // Marks the settings as loaded, so the values written below are the ones used.
  LevelManager::hasInitialize = true;
  LevelManager::settings.gameplaySettings.leapCharacterOffset = 40;
  LevelManager::settings.gameplaySettings.leapHeight = 30;
  LevelManager::settings.gameplayLines = {{0}, {7}, {-7}};
  Scene scene;
  auto* holder = scene.CreateObject("holder");
  holder->transform().SetPosition({10, 2, 1});
  auto* constructor = scene.CreateObject("level")->AddComponent<LevelConstructor>();
  constructor->levelHolder = holder;
  auto* racer = scene.CreateObject("racer")->AddComponent<LevelNode>();
  struct Case {
    int line;
    float z;
  };
  for (Case c : {Case{0, 1}, Case{1, 8}, Case{2, -6}, Case{9, -6}, Case{-1, 1}}) {
    SCOPED_TRACE(c.line);
    constructor->SetCharacterLeapPosition(racer, c.line);
    EXPECT_EQ(racer->transform().position(), Vec3(-30, 32, c.z));
  }
  // With no lines there is nothing to clamp to, so the racer must stay where it is.
  LevelManager::settings.gameplayLines.clear();
  racer->transform().SetPosition({5, 5, 5});
  constructor->SetCharacterLeapPosition(racer, 0);
  EXPECT_EQ(racer->transform().position(), Vec3(5, 5, 5));
  constructor->SetCharacterLeapPosition(nullptr, 0);
}

}  // namespace
}  // namespace updraft::game
