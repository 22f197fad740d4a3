// The game registers every component type once at start-up, next to the
// engine modules' own lists; these tests do the same, so that templates are
// copied and authored files load here as they do in the game.
#include <gtest/gtest.h>

#include "game/GameComponents.h"

namespace {

class GameComponentsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    updraft::game::PrepareGameRuntime();
  }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GameComponentsEnvironment);

}  // namespace
