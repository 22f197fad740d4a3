#pragma once
// Chooses and applies the level's visual theme and the racers' colours and
// gliders.
namespace updraft::game {

class ThemeManager {
 public:
  // Dresses the level that has just been built.
  static void SetLevelTheme();
  // Colours and gliders for every racer of the race.
  static void SetPlayerTheme();
};

}  // namespace updraft::game
