#pragma once
// Chooses and applies the level's visual theme, gives every racer its
// colours and glider, and changes the player's glider after a number of
// speed or boost upgrades. The choices persist under "Level_Theme".
//
// Themes are dealt without repetition: every theme is shown once before a
// new round deals them all again; a theme lasts levelThemePersistentCount
// levels from level 1 on, and rebuilding a level (after a crash) keeps it.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "game/progression/UpgradeType.h"
#include "game/themes/ThemeData.h"

namespace updraft {
class Material;
class MeshRenderer;
}  // namespace updraft

namespace updraft::game {

class AirstripBehaviour;
class BoostRingBehaviour;
class FloorBehaviour;
class LeapPlainBehaviour;
class CharacterBehaviour;
class LevelNode;

class ThemeManager {
 public:
  static constexpr const char* ThemeTag = "Level_Theme";

  // Dresses the level that has just been built.
  static void SetLevelTheme();
  // Colours and gliders for every racer of the race, drawing a new glider
  // for the player when one is due.
  static void SetPlayerTheme();

  static const ThemeSettingsData& Settings();
  static const PlayerViewData& Players();
  static const std::vector<ThemeData>& LevelThemes();

  // Raised after a theme has been applied.
  static Event<const ThemeData&> ChangeTheme;

  // The stored selection (defaults when none is stored) and its save.
  static ThemeSelection LoadThemeSelect();
  static void SaveThemeSelect(const ThemeSelection& themeSelection);

  // Applies one theme to the level the constructor holds now.
  static void SetTheme(const ThemeData& data);
  // The theme applied last, or nothing.
  static const ThemeData* CurrentTheme();
  // The one level material every level mesh without its own shares.
  static std::shared_ptr<Material> levelMaterial;

  // The race's racers, the player's first (the race sits above the themes
  // and hands its list down through this; nothing set: no racers).
  static std::function<std::vector<CharacterBehaviour*>()> racers;

  static bool hasInitilized;

 private:
  static void Initialize(bool reload);
  static void CheckUpgrade(UpgradeType type);
  static void SetPlayersTheme(const std::vector<CharacterBehaviour*>& players, const ThemeSelection& selection,
                              bool changeGlider);
  static void UpdatePlayerTheme(CharacterBehaviour* player, const PlayerColorPalette& palette, int lineIndex, int gliderIndex,
                                bool changeGlider);
  static void UpdateRingTheme(const std::vector<Ref<BoostRingBehaviour>>& rings, const PlayerColorPalette& palette,
                              bool hasShadow);
  static void UpdateLevelMaterial(const std::vector<std::vector<Ref<LevelNode>>>& lines);
  static void UpdateLevelMaterial(const std::vector<Ref<LevelNode>>& line);
  static void UpdateLevelMaterial(LeapPlainBehaviour* plain);
  static void UpdateLevelMaterial(AirstripBehaviour* strip);
  static void UpdateLevelMaterial(const std::vector<Ref<MeshRenderer>>& meshs);
  static void UpdateLevelColors(const std::vector<ThemeMaterialColor>& colors);
  static void UpdateLevelFloor(FloorBehaviour* floor, const Color& baseColor, GroundNode* groundModel,
                               const std::vector<Ref<PropBehaviour>>& props, const ThemePropsSettings& propSettings);
  static void UpdateLevelCloud(FloorBehaviour* floor, const std::vector<Ref<PropBehaviour>>& props,
                               const ThemeCloudSettings& cloudSettings);
  static void UpdatePropMaterial(PropBehaviour& prop);
  static void UpdateCloudMaterial(PropBehaviour& cloud);
  static void SetFogColor(const Color& color);
  static void SetBackgroundMaterial(Material* material);
  static void SetLight(const ThemeData& data);
  static void LoadLevelMaterials();
};

}  // namespace updraft::game
