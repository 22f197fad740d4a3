#pragma once
// The looks the theme manager deals out: level themes ("Themes/"), its own
// settings ("Settings/Theme Settings") and the racers' colours and gliders
// ("Graphics/Player View").
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderAssets.h"
#include "game/level/GroundNode.h"
#include "game/level/PropBehaviour.h"
#include "game/level/PropsSettings.h"
#include "game/records/DataAsset.h"

namespace updraft::game {

// A level material the theme recolours: every renderer that shares it
// (level nodes, props, clouds) changes with it.
struct ThemeMaterialColor {
  MaterialRef material;
  Color color{1.0f};

  void Visit(FieldVisitor& v) {
    Field(v, "material", material);
    Field(v, "color", color);
  }
};

struct ThemeData {
  std::string name;               // shown in the developer overlay and the log
  MaterialRef backgroundMaterial;  // the sky
  Color fogColor{0.75f, 0.85f, 0.95f, 1.0f};
  TextureRef levelTexture;        // main texture of the shared level material; may be absent
  Color floorColor{1.0f};
  Ref<GroundNode> floorModel;
  std::vector<Ref<PropBehaviour>> floorProps;
  ThemePropsSettings floorPropsSettings;
  std::vector<Ref<PropBehaviour>> cloudProps;
  ThemeCloudSettings cloudPropsSettings;
  // The level's own materials in this theme's colours (nodes, plain,
  // airstrip frame, props, clouds).
  std::vector<ThemeMaterialColor> levelColors;
  // The light of the hour: sunlight colour and strength and the ambient
  // light; a strength of 0 (or an ambient alpha of 0) keeps the scene's own.
  Color sunColor{1.0f};
  float sunIntensity = 0.0f;
  Color ambientLight{0.0f, 0.0f, 0.0f, 0.0f};

  void Visit(FieldVisitor& v) {
    Field(v, "name", name);
    Field(v, "backgroundMaterial", backgroundMaterial);
    Field(v, "fogColor", fogColor);
    Field(v, "levelTexture", levelTexture);
    Field(v, "floorColor", floorColor);
    Field(v, "floorModel", floorModel);
    Field(v, "floorProps", floorProps);
    Field(v, "floorPropsSettings", floorPropsSettings);
    Field(v, "cloudProps", cloudProps);
    Field(v, "cloudPropsSettings", cloudPropsSettings);
    Field(v, "levelColors", levelColors);
    Field(v, "sunColor", sunColor);
    Field(v, "sunIntensity", sunIntensity);
    Field(v, "ambientLight", ambientLight);
  }
};

class ThemeDataAsset : public SettingsAsset<ThemeDataAsset, ThemeData> {
 public:
  static constexpr const char* kAssetType = "ThemeDataAsset";
  static constexpr const char* directory = "Themes";
};

struct ThemeSettingsData {
  MaterialRef levelMaterial;             // template of the shared level material
  int32_t levelThemePersistentCount = 0;  // levels a theme lasts, from level 1 on

  void Visit(FieldVisitor& v) {
    Field(v, "levelMaterial", levelMaterial);
    Field(v, "levelThemePersistentCount", levelThemePersistentCount);
  }
};

class ThemeSettingsDataAsset : public SettingsAsset<ThemeSettingsDataAsset, ThemeSettingsData> {
 public:
  static constexpr const char* kAssetType = "ThemeSettingsDataAsset";
  static constexpr const char* directory = "Settings";
  static constexpr const char* assetName = "Theme Settings";
};

struct PlayerColorPalette {
  Color characterColor{1.0f};
  Color ringColor{1.0f};

  void Visit(FieldVisitor& v) {
    Field(v, "characterColor", characterColor);
    Field(v, "ringColor", ringColor);
  }
  bool operator==(const PlayerColorPalette&) const = default;
};

struct PlayerViewData {
  PlayerColorPalette userPlayerPalette;
  std::vector<PlayerColorPalette> playerPalette;
  int32_t gliderThemePersistentCount = 0;
  Ref<GameObject> changeGliderParticle;  // may be absent
  std::vector<Ref<GameObject>> gliderModels;

  void Visit(FieldVisitor& v) {
    Field(v, "userPlayerPalette", userPlayerPalette);
    Field(v, "playerPalette", playerPalette);
    Field(v, "gliderThemePersistentCount", gliderThemePersistentCount);
    Field(v, "changeGliderParticle", changeGliderParticle);
    Field(v, "gliderModels", gliderModels);
  }
};

class PlayerViewAsset : public SettingsAsset<PlayerViewAsset, PlayerViewData> {
 public:
  static constexpr const char* kAssetType = "PlayerViewAsset";
  static constexpr const char* directory = "Graphics";
  static constexpr const char* assetName = "Player View";
};

// The stored theme and glider selection.
struct ThemeSelection {
  int32_t selectTheme = 0;
  std::optional<std::vector<int32_t>> possibleTheme;
  int32_t bakedLevel = -1;
  int32_t selectGlider = 0;
  std::optional<std::vector<int32_t>> possivelGlider;
  int32_t upgradeCount = 0;

  // One JSON object, the six keys in this order, no white space; an absent
  // list is written as an empty array.
  std::string ToStoredText() const;
  // Nothing for text that is not such an object; missing keys keep their defaults.
  static std::optional<ThemeSelection> FromStoredText(const std::string& text);
  bool operator==(const ThemeSelection&) const = default;
};

}  // namespace updraft::game
