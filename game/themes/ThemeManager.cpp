/*
 * Chooses the looks of the level and the racers and applies them to the scene. Initialize reads
 * the settings, the themes and the racers' looks once, and the accessors call it first. The
 * choices live in one stored record, which SetLevelTheme, SetPlayerTheme and CheckUpgrade each
 * load, change and write back whole. Themes and gliders are drawn from pools of indexes kept in
 * that record, which are refilled when empty. Level pieces are reached through LevelConstructor,
 * so they must exist before SetLevelTheme runs to take on the theme.
 */
#include "game/themes/ThemeManager.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/StaticState.h"
#include "engine/io/PreferenceStore.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/GliderBehaviour.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/FloorBehaviour.h"
#include "game/level/LeapPlainBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/LevelNode.h"
#include "game/progression/GameManager.h"

namespace updraft::game {

bool ThemeManager::hasInitilized = false;
std::shared_ptr<Material> ThemeManager::levelMaterial;
Event<const ThemeData&> ThemeManager::ChangeTheme;
// Supplies the racers to dress, the user's own first. While it is unset, SetPlayerTheme still
// updates the stored record but dresses nobody.
std::function<std::vector<CharacterBehaviour*>()> ThemeManager::racers;

namespace {

ThemeSettingsData settings;
PlayerViewData playerTheme;
std::vector<ThemeData> themes;
// Index into themes; -1 until SetLevelTheme has picked one.
int currentTheme = -1;
Subscription upgradeSubscription = 0;
// Holds the missing glider message to one log line, as a glider stays due on every later call.
bool warnedNoGliders = false;

StaticReset reset_([] {
  ThemeManager::hasInitilized = false;
  ThemeManager::levelMaterial.reset();
  ThemeManager::ChangeTheme.Clear();
  settings = {};
  playerTheme = {};
  themes.clear();
  currentTheme = -1;
  upgradeSubscription = 0;
  warnedNoGliders = false;
});

const char* UpgradeName(UpgradeType type) {
  switch (type) {
    case UpgradeType::Speed: return "Speed";
    case UpgradeType::Boost: return "Boost";
    case UpgradeType::Offline_Earning: return "Offline_Earning";
  }
  return "Unknown";
}

// Sequence(3) gives 0, 1, 2; a count of zero or less gives an empty list.
std::vector<int32_t> Sequence(int32_t count) {
  std::vector<int32_t> list(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) list[static_cast<size_t>(i)] = i;
  return list;
}

// Every order equally likely (the game's seeded generator draws).
template <class T>
void Shuffle(std::vector<T>& list) {
  // Walks from the end: with four entries i is 3, 2, 1, and each is swapped with a place from 0 to
  // i. The upper bound is exclusive, so the + 1 lets an entry stay where it is; without it some
  // orders could never come up.
  for (int32_t i = static_cast<int32_t>(list.size()) - 1; i > 0; --i)
    std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(Random::Range(0, i + 1))]);
}

// Drops entries that point past a list that has shrunk since they were stored.
void DropStale(std::optional<std::vector<int32_t>>& list, int32_t count, const char* what) {
  // An absent list stays absent and an emptied one stays empty; the callers refill both. With a
  // count of 3, a stored 0, 3, 5 shrinks to 0 and the log reports 2 dropped.
  if (!list) return;
  const size_t before = list->size();
  std::erase_if(*list, [count](int32_t i) { return i < 0 || i >= count; });
  if (list->size() != before)
    Log::Info("Theme Manager: dropped {} stored {} index(es) past the {} there are", before - list->size(), what,
              count);
}

// Draws one entry of `pool` and removes it.
int32_t Deal(std::vector<int32_t>& pool) {
  // The pool must not be empty, which the callers see to. From 0, 2, 3 a draw of place 1 returns 2
  // and leaves 0, 3.
  const int32_t i = Random::Range(0, static_cast<int32_t>(pool.size()));
  const int32_t picked = pool[static_cast<size_t>(i)];
  pool.erase(pool.begin() + i);
  return picked;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and the stored selection
// ---------------------------------------------------------------------------
void ThemeManager::Initialize(bool) {
  if (hasInitilized) return;
  // Set before the loading, so an accessor reached from the work below returns at once instead of
  // starting it again.
  hasInitilized = true;
  Log::Info("Initialize => Theme Manager");
  settings = ThemeSettingsDataAsset::GetData();
  if (settings.levelThemePersistentCount < 1) {
    Log::Info("Theme Manager: levelThemePersistentCount {} is below 1; a theme lasts 1 level",
              settings.levelThemePersistentCount);
    // SetLevelTheme takes a remainder by this count, so a zero would divide by zero.
    settings.levelThemePersistentCount = 1;
  }
  playerTheme = PlayerViewAsset::GetData();
  themes.clear();
  if (auto assets = DataAsset::ResourceLoadAllAsset<ThemeDataAsset>(ThemeDataAsset::directory, false)) {
    for (const auto& asset : *assets)
      if (asset) themes.push_back(asset->data);
    // The theme records have been copied into themes by now, so the list does not depend on the
    // asset objects.
    DataAsset::ResourceUnloadAll<ThemeDataAsset>(assets);
  }
  // Upgrades are counted only from here on, so the manager must be started before the first one
  // that should count.
  upgradeSubscription = GameManager::User().OnUpgradeCharacter.Subscribe(&ThemeManager::CheckUpgrade);
  // The glider plays the change effect of the racers' look.
  GliderBehaviour::changeGliderParticle = []() -> const GameObject* { return Players().changeGliderParticle.get(); };
}

const ThemeSettingsData& ThemeManager::Settings() {
  Initialize(false);
  return settings;
}

const PlayerViewData& ThemeManager::Players() {
  Initialize(false);
  return playerTheme;
}

const std::vector<ThemeData>& ThemeManager::LevelThemes() {
  Initialize(false);
  return themes;
}

// The pointer leads into themes and must not be kept across a static reset, which clears that
// list.
const ThemeData* ThemeManager::CurrentTheme() {
  return currentTheme >= 0 && currentTheme < static_cast<int>(themes.size()) ? &themes[static_cast<size_t>(currentTheme)]
                                                                            : nullptr;
}

ThemeSelection ThemeManager::LoadThemeSelect() {
  if (!PreferenceStore::HasKey(ThemeTag)) return ThemeSelection{};
  const std::string text = PreferenceStore::GetString(ThemeTag);
  if (auto stored = ThemeSelection::FromStoredText(text)) return *stored;
  // The bad text stays in the store until the next save replaces it.
  Log::Error("Theme Manager: the stored selection \"{}\" cannot be read; starting afresh", text);
  return ThemeSelection{};
}

// Saved at the end of the frame: the selection changes inside a race's
// set-up, whose frame should not wait for the disk.
void ThemeManager::SaveThemeSelect(const ThemeSelection& themeSelection) {
  PreferenceStore::SetString(ThemeTag, themeSelection.ToStoredText());
  PreferenceStore::SaveSoon();
}

// ---------------------------------------------------------------------------
// The level's theme
// ---------------------------------------------------------------------------
void ThemeManager::SetLevelTheme() {
  // This call also starts the manager, so settings, which is read directly further down, is filled
  // in by then.
  const auto& list = LevelThemes();
  if (list.empty()) return;
  const int32_t count = static_cast<int32_t>(list.size());
  ThemeSelection selection = LoadThemeSelect();
  const ThemeSelection stored = selection;
  const int32_t level = GameManager::User().level;
  DropStale(selection.possibleTheme, count, "theme");
  // Plain order is enough for a refill, since Deal picks a random place. The new pool holds every
  // theme, so the one dealt last can come up again straight away.
  if (!selection.possibleTheme || selection.possibleTheme->empty()) selection.possibleTheme = Sequence(count);

  // With a count of 3 a theme falls due at levels 1, 4, 7: level 4 gives (4 - 1) % 3 = 0, while
  // level 5 gives 1 and keeps the theme. The bakedLevel test stops a second run of level 4 from
  // dealing again.
  bool due = level != selection.bakedLevel &&
             (level < 2 || (level - 1) % settings.levelThemePersistentCount == 0);
  if (selection.selectTheme < 0 || selection.selectTheme >= count) {
    Log::Info("Theme Manager: the stored theme {} is past the {} themes; dealing a new one", selection.selectTheme,
              count);
    // Deals even between due levels, because the stored number is used as an index into the list
    // below.
    due = true;
  }
  if (due) {
    selection.selectTheme = Deal(*selection.possibleTheme);
    selection.bakedLevel = level;
  }
  if (selection != stored || !PreferenceStore::HasKey(ThemeTag)) SaveThemeSelect(selection);
  LoadLevelMaterials();
  // Set before SetTheme, so a ChangeTheme listener that asks CurrentTheme gets the new one.
  currentTheme = selection.selectTheme;
  SetTheme(list[static_cast<size_t>(selection.selectTheme)]);
}

void ThemeManager::LoadLevelMaterials() {
  // Made once and kept, because meshes hold this very object; a second one would leave them on the
  // old material and out of reach of later textures.
  if (levelMaterial) return;
  // A copy, so that setting a theme's texture does not alter the authored template.
  levelMaterial = settings.levelMaterial.get() ? std::make_shared<Material>(*settings.levelMaterial.get())
                                               : std::make_shared<Material>("Standard");
  levelMaterial->name = "Level Material";
}

void ThemeManager::SetTheme(const ThemeData& data) {
  LoadLevelMaterials();
  // A theme without a texture leaves the material with the one it already has.
  if (data.levelTexture.get()) levelMaterial->mainTexture = data.levelTexture.shared();
  UpdateLevelColors(data.levelColors);
  UpdateLevelMaterial(LevelConstructor::leapPlain.get());
  UpdateLevelMaterial(LevelConstructor::nodeLines);
  UpdateLevelMaterial(LevelConstructor::airstrip.get());
  // Without a floor the ground, props and clouds are skipped, but sky, fog and light still change.
  if (FloorBehaviour* floor = LevelConstructor::floor.get()) {
    UpdateLevelFloor(floor, data.floorColor, data.floorModel.get(), data.floorProps, data.floorPropsSettings);
    UpdateLevelCloud(floor, data.cloudProps, data.cloudPropsSettings);
  }
  SetBackgroundMaterial(data.backgroundMaterial.get());
  SetFogColor(data.fogColor);
  SetLight(data);
  // Raised last, so listeners find the scene already in its new look.
  if (ChangeTheme.Count() > 0) ChangeTheme.Raise(data);
}

// Writes into the materials themselves, so no renderer has to be visited. A material that this
// theme does not list keeps the colour it had.
void ThemeManager::UpdateLevelColors(const std::vector<ThemeMaterialColor>& colors) {
  for (const auto& entry : colors)
    if (Material* m = entry.material.get()) m->color = entry.color;
}

// The overloads go from lines to nodes to meshes and end in the one for meshes, which does the
// work. Empty references are skipped on the way.
void ThemeManager::UpdateLevelMaterial(const std::vector<std::vector<Ref<LevelNode>>>& lines) {
  for (const auto& line : lines) UpdateLevelMaterial(line);
}

void ThemeManager::UpdateLevelMaterial(const std::vector<Ref<LevelNode>>& line) {
  for (const auto& node : line)
    if (LevelNode* n = node.get()) UpdateLevelMaterial(n->meshs);
}

void ThemeManager::UpdateLevelMaterial(LeapPlainBehaviour* plain) {
  if (plain) UpdateLevelMaterial(plain->meshs);
}

void ThemeManager::UpdateLevelMaterial(AirstripBehaviour* strip) {
  if (strip) UpdateLevelMaterial(strip->meshs);
}

// Meshes keep the level materials they were authored with (the theme
// recolours those); one authored without any takes the shared level material.
void ThemeManager::UpdateLevelMaterial(const std::vector<Ref<MeshRenderer>>& meshs) {
  // Running this again is harmless: a mesh that took the shared material earlier now has one and
  // is passed over, yet still follows changes made to it. The shared material must exist first,
  // which SetTheme ensures.
  for (const auto& mesh : meshs)
    if (MeshRenderer* r = mesh.get(); r && !r->sharedMaterial()) r->SetSharedMaterial(levelMaterial);
}

void ThemeManager::UpdateLevelFloor(FloorBehaviour* floor, const Color& baseColor, GroundNode* groundModel,
                                    const std::vector<Ref<PropBehaviour>>& props,
                                    const ThemePropsSettings& propSettings) {
  if (!floor) return;
  for (GroundNode* piece : floor->BakeGround(groundModel)) {
    MeshRenderer* renderer = piece ? piece->mesh.get() : nullptr;
    if (!renderer || !renderer->sharedMaterial()) continue;
    if (Material* own = renderer->material()) own->color = baseColor;
  }
  floor->Populate(props, propSettings, &ThemeManager::UpdatePropMaterial);
}

void ThemeManager::UpdateLevelCloud(FloorBehaviour* floor, const std::vector<Ref<PropBehaviour>>& props,
                                    const ThemeCloudSettings& cloudSettings) {
  if (floor) floor->PopulateCloud(props, cloudSettings, &ThemeManager::UpdateCloudMaterial);
}

// Handed to Populate as a callback. It follows the same rule as the level meshes: only a prop
// without a material gets the shared one.
void ThemeManager::UpdatePropMaterial(PropBehaviour& prop) {
  if (MeshRenderer* r = prop.mesh.get(); r && !r->sharedMaterial()) r->SetSharedMaterial(levelMaterial);
}

// Clouds keep the materials they were authored with.
void ThemeManager::UpdateCloudMaterial(PropBehaviour&) {}

void ThemeManager::SetFogColor(const Color& color) { RenderSettings::fogColor = color; }

void ThemeManager::SetBackgroundMaterial(Material* material) {
  if (!material) return;
  // The copy keeps later changes to the skybox out of the theme's own material.
  auto sky = std::make_shared<Material>(*material);
  RenderSettings::skybox = sky;
}

void ThemeManager::SetLight(const ThemeData& data) {
  // Alpha is only a switch here: 0.2, 0.3, 0.4 with alpha 0.5 is set as those same three values
  // with alpha 1, not at half strength.
  if (data.ambientLight.a > 0) RenderSettings::ambientLight = Color(data.ambientLight.r, data.ambientLight.g,
                                                                    data.ambientLight.b, 1.0f);
  // The sun's colour depends on the strength too: at 0 neither is applied.
  if (Light* sun = Light::main(); sun && data.sunIntensity > 0) {
    sun->color = data.sunColor;
    sun->intensity = data.sunIntensity;
  }
}

// ---------------------------------------------------------------------------
// The racers' colours and gliders
// ---------------------------------------------------------------------------
void ThemeManager::SetPlayerTheme() {
  ThemeSelection selection = LoadThemeSelect();
  const ThemeSelection stored = selection;
  const PlayerViewData& view = Players();
  bool changeGlider = false;
  const int32_t gliderCount = static_cast<int32_t>(view.gliderModels.size());
  // With a persistent count of 3, the third counted upgrade makes a new glider due. A count of 0
  // makes one due on every call.
  if (selection.upgradeCount >= view.gliderThemePersistentCount) {
    // The upgrade count is left alone here, so the glider remains due until there are models to
    // deal.
    if (gliderCount == 0) {
      if (!warnedNoGliders) Log::Info("Theme Manager: a new glider is due but there are no glider models");
      warnedNoGliders = true;
    } else {
      DropStale(selection.possivelGlider, gliderCount, "glider");
      if (!selection.possivelGlider || selection.possivelGlider->empty()) {
        selection.possivelGlider = Sequence(gliderCount);
        Shuffle(*selection.possivelGlider);
      }
      selection.selectGlider = Deal(*selection.possivelGlider);
      // Starts again from 0 without carrying a surplus: 5 upgrades against a count of 3 leave 0,
      // not 2.
      selection.upgradeCount = 0;
      changeGlider = true;
    }
  }
  // Written through whenever it changes (an unchanged record is not rewritten).
  if (selection != stored || !PreferenceStore::HasKey(ThemeTag)) SaveThemeSelect(selection);
  // The record is settled before anyone is dressed, so the choice holds even when there are no
  // racers.
  SetPlayersTheme(racers ? racers() : std::vector<CharacterBehaviour*>{}, selection, changeGlider);
}

void ThemeManager::SetPlayersTheme(const std::vector<CharacterBehaviour*>& players, const ThemeSelection& selection,
                                   bool changeGlider) {
  const PlayerViewData& view = Players();
  if (players.empty() || view.playerPalette.empty()) return;
  // Shuffles a copy, which leaves the authored order as it was.
  std::vector<PlayerColorPalette> palettes = view.playerPalette;
  Shuffle(palettes);
  const int32_t gliderCount = static_cast<int32_t>(view.gliderModels.size());
  // Pairs racers and palettes by position and stops at the shorter list: with 6 racers and 4
  // palettes, the last two racers keep the look they have.
  for (size_t k = 0; k < palettes.size() && k < players.size(); ++k) {
    CharacterBehaviour* player = players[k];
    if (k == 0) {
      // Only this racer wears the stored glider and may play the change effect. The others draw a
      // glider at random on each call, so two of them can get the same one.
      UpdatePlayerTheme(player, view.userPlayerPalette, 0, selection.selectGlider, changeGlider);
    } else {
      // Entry 0 of the shuffled palettes is never dealt: the player has its own.
      const int32_t glider = gliderCount > 0 ? Random::Range(0, gliderCount) : 0;
      UpdatePlayerTheme(player, palettes[k], static_cast<int>(k), glider, false);
    }
  }
}

void ThemeManager::UpdatePlayerTheme(CharacterBehaviour* racer, const PlayerColorPalette& palette, int lineIndex,
                                     int gliderIndex, bool changeGlider) {
  if (!racer) return;
  racer->SetColor(palette.characterColor);
  const auto& models = Players().gliderModels;
  if (!models.empty()) {
    // The stored index can be past a list that has shrunk: with 4 models, 6 becomes 3, the last
    // one. The clamp needs at least one model, hence the check above.
    const size_t index = static_cast<size_t>(std::clamp(gliderIndex, 0, static_cast<int>(models.size()) - 1));
    if (GliderBehaviour* glider = racer->glider.get()) glider->SetMesh(models[index].get(), changeGlider);
  }
  const auto& rings = LevelConstructor::ringLines;
  if (lineIndex >= 0 && static_cast<size_t>(lineIndex) < rings.size())
    UpdateRingTheme(rings[static_cast<size_t>(lineIndex)], palette, lineIndex == 0);
}

void ThemeManager::UpdateRingTheme(const std::vector<Ref<BoostRingBehaviour>>& rings,
                                   const PlayerColorPalette& palette, bool hasShadow) {
  for (const auto& ring : rings)
    if (BoostRingBehaviour* r = ring.get()) {
      r->SetColor(palette.ringColor);
      r->SetShadow(hasShadow);
    }
}

void ThemeManager::CheckUpgrade(UpgradeType type) {
  // Other upgrades do not bring the next glider closer.
  if (type != UpgradeType::Speed && type != UpgradeType::Boost) return;
  ThemeSelection selection = LoadThemeSelect();
  selection.upgradeCount += 1;
  // Must come before SetPlayerTheme, which loads the record afresh and would otherwise miss this
  // upgrade.
  SaveThemeSelect(selection);
  Log::Info("Register Upgrade: {} To > {}", UpgradeName(type), selection.upgradeCount);
  if (selection.upgradeCount >= Players().gliderThemePersistentCount) SetPlayerTheme();
}

}  // namespace updraft::game
