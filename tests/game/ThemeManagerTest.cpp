// Dealing level themes, the racers' palettes and gliders, and the stored
// selection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameTestUtil.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/io/PreferenceStore.h"
#include "engine/io/Resources.h"
#include "engine/render/Lighting.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/characters/GliderBehaviour.h"
#include "game/level/BoostRingBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/progression/GameManager.h"
#include "game/themes/ThemeManager.h"

namespace updraft::game {
namespace {

using testing::ScratchAssets;

// Fixture for the dealing tests: it writes theme, glider and palette assets into scratch storage,
// builds racers and rings in its own scene, and reads the outcome back through the stored
// selection. ThemeManager finds its racers through a static hook, which points at the `racers`
// list here while a test runs. A test writes its assets first, makes its racers next, and then
// calls ThemeManager.
class ThemeManagerTest : public testing::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The selection outlives a single ThemeManager call, so the key is cleared before and after
    // each test; a leftover would turn a first run into a continued one.
    PreferenceStore::DeleteKey(ThemeManager::ThemeTag);
    savedRacers = ThemeManager::racers;
    // The lambda holds `this`, so TearDown has to put the saved hook back before the fixture is
    // destroyed.
    ThemeManager::racers = [this] { return racers; };
    Random::InitState(7);
  }
  void TearDown() override {
    ThemeManager::racers = savedRacers;
    PreferenceStore::DeleteKey(ThemeManager::ThemeTag);
    // The list is static while the rings in it belong to this fixture's scene, so it must be
    // emptied before the scene goes.
    LevelConstructor::ringLines.clear();
    GameTest::TearDown();
  }

  // `count` themes, each with its own fog colour (red = index / 10).
  void WriteThemes(int count, int persistentCount) {
    for (int i = 0; i < count; ++i)
      assets.Write("Themes/Theme " + std::to_string(i), "ThemeDataAsset",
                   R"({"data": {"name": "T)" + std::to_string(i) + R"(", "fogColor": [)" + std::to_string(i / 10.0) +
                       R"(, 0, 0, 1]}})");
    assets.Write("Settings/Theme Settings", "ThemeSettingsDataAsset",
                 R"({"data": {"levelThemePersistentCount": )" + std::to_string(persistentCount) + "}}");
  }
  // Writes `gliders` prefabs and a player view that lists them in index order, so a stored glider
  // index n stands for "Gliders/Glider n". There are three rival palettes whatever the arguments.
  // With no gliders the model list is empty but still valid JSON.
  void WritePlayers(int gliders, int persistentCount) {
    std::string models;
    for (int i = 0; i < gliders; ++i) {
      assets.Write("Gliders/Glider " + std::to_string(i), "Prefab",
                   R"({"name": "Glider )" + std::to_string(i) + R"("})");
      models += (i ? ", " : "") + std::string(R"({"template": "Gliders/Glider )") + std::to_string(i) + "\"}";
    }
    assets.Write("Graphics/Player View", "PlayerViewAsset", R"({"data": {
      "userPlayerPalette": {"characterColor": "#FF0000", "ringColor": "#FF8080"},
      "playerPalette": [{"characterColor": "#00FF00", "ringColor": "#80FF80"},
                        {"characterColor": "#0000FF", "ringColor": "#8080FF"},
                        {"characterColor": "#FFFF00", "ringColor": "#FFFF80"}],
      "gliderThemePersistentCount": )" + std::to_string(persistentCount) +
                                                             R"(, "gliderModels": [)" + models + "]}}");
  }
  // Returns a copy of what is stored now, so a test can keep one from before a step and compare it
  // with one from after.
  static ThemeSelection Stored() { return ThemeManager::LoadThemeSelect(); }
  void AtLevel(int level) {
    // SetLevelTheme takes no argument, so the user's level has to be in place before the call.
    GameManager::User().level = level;
    ThemeManager::SetLevelTheme();
  }

  // Adds the racer to the list behind the hook in order of creation; the tests make the player's
  // racer first. Each body gets a Material object of its own, so a colour given to one racer can't
  // reach another through a shared one.
  CharacterBehaviour* MakeRacer(const std::string& name) {
    GameObject* go = scene.CreateObject(name);
    auto* racer = go->AddComponent<CharacterBehaviour>();
    GameObject* bodyObject = scene.CreateObject("Body", &go->transform());
    auto* body = bodyObject->AddComponent<MeshRenderer>();
    body->SetSharedMaterial(std::make_shared<Material>("Standard"));
    racer->coloredMesh.push_back(body);
    racers.push_back(racer);
    return racer;
  }
  // A racer with a glider whose model is a child named "Stock Glider".
  CharacterBehaviour* MakeGliderRacer(const std::string& name) {
    CharacterBehaviour* racer = MakeRacer(name);
    GameObject* g = scene.CreateObject("Glider", &racer->transform());
    auto* glider = g->AddComponent<GliderBehaviour>();
    glider->mesh = scene.CreateObject("Stock Glider", &g->transform());
    racer->glider = glider;
    return racer;
  }
  // Follows the glider's mesh pointer at each call, because a theme change puts another model
  // there. The model's name tells which prefab it came from.
  static std::string GliderModel(CharacterBehaviour* racer) { return racer->glider->mesh->name; }
  static Color BodyColor(CharacterBehaviour* racer) { return racer->coloredMesh[0]->material()->color; }
  BoostRingBehaviour* MakeRing() {
    GameObject* go = scene.CreateObject("Ring");
    auto* ring = go->AddComponent<BoostRingBehaviour>();
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::make_shared<Material>("Standard"));
    ring->mesh = r;
    return ring;
  }

  ScratchAssets assets;
  Scene scene;
  // Pointers to components in `scene`, not owned here.
  std::vector<CharacterBehaviour*> racers;
  std::function<std::vector<CharacterBehaviour*>()> savedRacers;
};

TEST_F(ThemeManagerTest, FirstRunDealsOneOfThreeAndStoresTheSelectionInKeyOrder) {
  WriteThemes(3, 3);
  AtLevel(0);
  const ThemeSelection s = Stored();
  ASSERT_TRUE(s.possibleTheme);
  // Drawing takes the index out of the list: three themes less the drawn one leaves two, and the
  // drawn one must not be among them.
  EXPECT_EQ(s.possibleTheme->size(), 2u);
  EXPECT_EQ(std::count(s.possibleTheme->begin(), s.possibleTheme->end(), s.selectTheme), 0);
  EXPECT_EQ(s.bakedLevel, 0);
  EXPECT_EQ(RenderSettings::fogColor.r, static_cast<float>(s.selectTheme / 10.0)) << "the drawn theme is applied";

  // A first run that drew theme 1 stores exactly this.
  int seed = 1;
  // Which seed draws theme 1 isn't fixed here, so seeds are tried in turn. Deleting the key makes
  // each try a first run again, and the limit of 100 ends the search if no seed does it.
  for (; Stored().selectTheme != 1 && seed < 100; ++seed) {
    PreferenceStore::DeleteKey(ThemeManager::ThemeTag);
    Random::InitState(seed);
    AtLevel(0);
  }
  ASSERT_EQ(Stored().selectTheme, 1);
  // Compares the whole text, so the key names, their spelling and their order are all part of the
  // stored format. No gliders were written, hence index 0 and an empty glider list.
  EXPECT_EQ(PreferenceStore::GetString(ThemeManager::ThemeTag),
            R"({"selectTheme":1,"possibleTheme":[0,2],"bakedLevel":0,"selectGlider":0,"possivelGlider":[],"upgradeCount":0})");
  EXPECT_EQ(Stored().possibleTheme, (std::vector<int32_t>{0, 2})) << "read back";
}

// A deal is made inside a race's set-up: it is written once the frame is
// over (SavePending), not inside the frame.
TEST_F(ThemeManagerTest, ADealIsWrittenAtTheEndOfTheFrameNotInsideIt) {
  WriteThemes(3, 3);
  // The process id keeps test processes that run at the same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("updraft-theme-save-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  PreferenceStore::SetDataDir(dir.string());
  // Looks in the file itself rather than asking the store, which would also answer from values it
  // hasn't written yet.
  const auto onDisk = [&] {
    std::string text;
    ReadTextFile((dir / PreferenceStore::kFileName).string(), text);
    return text.find(ThemeManager::ThemeTag) != std::string::npos;
  };
  AtLevel(0);
  EXPECT_TRUE(PreferenceStore::HasPendingSave());
  EXPECT_FALSE(onDisk());
  EXPECT_TRUE(PreferenceStore::SavePending());
  EXPECT_TRUE(onDisk());
  EXPECT_EQ(Stored().bakedLevel, 0);
  AtLevel(0);  // the same level again: nothing new to write
  EXPECT_FALSE(PreferenceStore::HasPendingSave());
  StaticState::ResetAll();
  std::filesystem::remove_all(dir);
}

TEST_F(ThemeManagerTest, ThemesLastTheirLevelsAndARebuildKeepsTheTheme) {
  WriteThemes(5, 3);
  // level -> whether a new theme is drawn there (P = 3: at 0, 1, 4, 7)
  const struct {
    int level;
    bool draws;
  } steps[] = {{0, true}, {0, false}, {1, true}, {2, false}, {3, false}, {3, false}, {4, true}, {5, false},
               {6, false}, {7, true}};
  // The first step is a level of its own; after that each theme lasts three levels: 1 to 3, 4 to
  // 6, and on from 7. Four draws from five themes leave lists of 4, 3, 2 and 1 entries, so no
  // refill gets in the way.
  for (const auto& step : steps) {
    const ThemeSelection before = Stored();
    AtLevel(step.level);
    const ThemeSelection after = Stored();
    // A draw is recognised by the list of remaining themes, which changes with each draw, and not
    // by the theme number alone.
    const bool drew = after.possibleTheme != before.possibleTheme;
    EXPECT_EQ(drew, step.draws) << "level " << step.level;
    if (!step.draws) {
      EXPECT_EQ(after.selectTheme, before.selectTheme) << "level " << step.level;
    }
  }
}

TEST_F(ThemeManagerTest, EveryThemeIsDealtBeforeAnyComesAgain) {
  WriteThemes(2, 1);
  AtLevel(0);
  const int first = Stored().selectTheme;
  // With a count of 1 each level draws. Two themes mean that level 1 must take the one left over,
  // which empties the list.
  AtLevel(1);
  EXPECT_NE(Stored().selectTheme, first);
  EXPECT_TRUE(Stored().possibleTheme->empty());
  AtLevel(2);  // refilled with 0, 1 and one drawn
  ASSERT_TRUE(Stored().possibleTheme);
  EXPECT_EQ(Stored().possibleTheme->size(), 1u);
}

TEST_F(ThemeManagerTest, AZeroCountAStaleThemeAndStaleIndicesAreMended) {
  WriteThemes(3, 0);
  std::vector<std::string> lines;
  Log::SetSink([&](const LogLine& l) { lines.push_back(l.text); });
  // Three things are out of range here: the persistent count of 0, the selected theme 5, and the
  // list entry 7, as only themes 0 to 2 exist. The stored level equals the one set below, so the
  // draw comes from the missing theme and not from a new level.
  ThemeSelection stale;
  stale.selectTheme = 5;
  stale.possibleTheme = std::vector<int32_t>{1, 7, 2};
  stale.bakedLevel = 3;
  ThemeManager::SaveThemeSelect(stale);
  AtLevel(3);  // a count of 0 reads as 1; theme 5 is gone
  // The sink writes into the local `lines`, so it is taken off before that vector goes out of
  // scope.
  Log::SetSink({});
  const ThemeSelection s = Stored();
  EXPECT_GE(s.selectTheme, 0);
  EXPECT_LT(s.selectTheme, 3);
  for (int32_t i : *s.possibleTheme) EXPECT_LT(i, 3);
  // Dropping 7 leaves 1 and 2, and drawing one of them leaves a single entry.
  EXPECT_EQ(s.possibleTheme->size(), 1u);
  int mends = 0;
  // A find result of 0 means that the line starts with the prefix, and the comparison adds 1 for
  // each such line.
  for (const auto& l : lines) mends += l.find("Theme Manager:") == 0;
  EXPECT_EQ(mends, 3) << "the count, the stale list entry and the stale theme";
  AtLevel(4);
  EXPECT_NE(Stored().possibleTheme, s.possibleTheme) << "with a count of 1 every level draws";
}

TEST_F(ThemeManagerTest, TheGliderChangesOnTheThirdSpeedOrBoostUpgrade) {
  WriteThemes(1, 1);
  WritePlayers(3, 3);
  std::vector<std::string> lines;
  Log::SetSink([&](const LogLine& l) { lines.push_back(l.text); });
  ThemeManager::Players();  // starts the manager: it now counts upgrades
  UserData& user = GameManager::User();
  user.OnUpgradeCharacter.Raise(UpgradeType::Speed);
  user.OnUpgradeCharacter.Raise(UpgradeType::Offline_Earning);
  user.OnUpgradeCharacter.Raise(UpgradeType::Boost);
  // Only Speed and Boost count; the Offline_Earning raise between them leaves the count at 2.
  EXPECT_EQ(Stored().upgradeCount, 2);
  EXPECT_EQ(Stored().selectGlider, 0);
  EXPECT_TRUE(!Stored().possivelGlider || Stored().possivelGlider->empty()) << "nothing dealt yet";
  user.OnUpgradeCharacter.Raise(UpgradeType::Speed);
  Log::SetSink({});
  const ThemeSelection s = Stored();
  // The third counted upgrade deals a glider, which leaves two of the three in the list, and sets
  // the count back to 0.
  EXPECT_EQ(s.upgradeCount, 0);
  ASSERT_TRUE(s.possivelGlider);
  EXPECT_EQ(s.possivelGlider->size(), 2u);
  EXPECT_EQ(std::count(s.possivelGlider->begin(), s.possivelGlider->end(), s.selectGlider), 0);
  std::vector<std::string> counted;
  for (const auto& l : lines)
    if (l.rfind("Register Upgrade: ", 0) == 0) counted.push_back(l);
  // The last line says 3 although the stored count is 0 by now, so the count is logged before the
  // reset.
  EXPECT_EQ(counted, (std::vector<std::string>{"Register Upgrade: Speed To > 1", "Register Upgrade: Boost To > 2",
                                               "Register Upgrade: Speed To > 3"}));
}

TEST_F(ThemeManagerTest, TheNewGliderShowsWithItsEffectAndAStaleIndexTakesTheLast) {
  WritePlayers(3, 3);
  assets.Write("Effects/Puff", "Prefab", R"({"name": "Puff"})");
  // Replaces the view written by WritePlayers with one that also has a change effect; the glider
  // prefabs from that call stay in use.
  assets.Write("Graphics/Player View", "PlayerViewAsset", R"({"data": {
    "userPlayerPalette": {"characterColor": "#FF0000"}, "playerPalette": [{}, {}],
    "gliderThemePersistentCount": 3, "changeGliderParticle": {"template": "Effects/Puff"},
    "gliderModels": [{"template": "Gliders/Glider 0"}, {"template": "Gliders/Glider 1"}, {"template": "Gliders/Glider 2"}]}})");
  CharacterBehaviour* user = MakeGliderRacer("User");
  ThemeSelection s;
  // With three models, index 5 is past the end, and the last one, "Glider 2", is shown.
  s.selectGlider = 5;
  ThemeManager::SaveThemeSelect(s);
  ThemeManager::SetPlayerTheme();
  scene.Tick(1.0f / 60.0f, false);
  EXPECT_EQ(GliderModel(user).rfind("Glider 2", 0), 0u) << GliderModel(user);
  // Showing the stored glider isn't a change, so no effect plays.
  EXPECT_EQ(scene.Find("Puff"), nullptr);

  // The count starts at 0 and the limit is 3, so the third raise deals the new glider. No
  // SetPlayerTheme call follows: the upgrade event alone must swap the model and play the effect.
  for (int i = 0; i < 3; ++i) GameManager::User().OnUpgradeCharacter.Raise(UpgradeType::Speed);
  scene.Tick(1.0f / 60.0f, false);
  EXPECT_NE(scene.Find("Puff"), nullptr) << "the change effect plays at the player's racer";
  const std::string expected = "Glider " + std::to_string(Stored().selectGlider);
  EXPECT_EQ(GliderModel(user).rfind(expected, 0), 0u) << GliderModel(user);
}

TEST_F(ThemeManagerTest, ADueGliderWithNoModelsIsSkipped) {
  WritePlayers(0, 1);
  ThemeSelection s;
  // Four upgrades are well past the limit of 1, so a change is due. Without models to deal, the
  // count isn't reset.
  s.upgradeCount = 4;
  ThemeManager::SaveThemeSelect(s);
  ThemeManager::SetPlayerTheme();
  EXPECT_EQ(Stored().upgradeCount, 4);
  EXPECT_EQ(Stored().selectGlider, 0);
}

TEST_F(ThemeManagerTest, FourRacersAndThreePalettes) {
  WritePlayers(2, 3);
  CharacterBehaviour* user = MakeRacer("User");
  CharacterBehaviour* a = MakeRacer("Rival 1");
  CharacterBehaviour* b = MakeRacer("Rival 2");
  CharacterBehaviour* d = MakeRacer("Rival 3");
  d->SetColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
  ThemeManager::SetPlayerTheme();
  EXPECT_EQ(BodyColor(user), Color(1, 0, 0, 1));
  const std::vector<Color> rivals = {Color(0, 1, 0, 1), Color(0, 0, 1, 1), Color(1, 1, 0, 1)};
  // Which rival gets which palette is left open; the two must only differ. The fourth racer is
  // past the end of a list of three palettes, although the player took its colours from a separate
  // entry.
  EXPECT_NE(std::find(rivals.begin(), rivals.end(), BodyColor(a)), rivals.end());
  EXPECT_NE(std::find(rivals.begin(), rivals.end(), BodyColor(b)), rivals.end());
  EXPECT_NE(BodyColor(a), BodyColor(b));
  EXPECT_EQ(BodyColor(d), Color(0.5f, 0.5f, 0.5f, 1.0f)) << "past the palettes a racer keeps its colours";
}

TEST_F(ThemeManagerTest, OnlyThePlayersRingsCastShadows) {
  WritePlayers(1, 3);
  MakeRacer("User");
  MakeRacer("Rival 1");
  LevelConstructor::ringLines = {{MakeRing(), MakeRing()}, {MakeRing()}};
  for (auto& line : LevelConstructor::ringLines)
    for (auto& ring : line) ring->SetShadow(line.size() == 1);  // the opposite to start with
  ThemeManager::SetPlayerTheme();
  for (auto& ring : LevelConstructor::ringLines[0]) {
    EXPECT_TRUE(ring->mesh->castShadows);
    // 0x80 is 128, so the player's ring colour #FF8080 has green and blue of 128 / 255.
    EXPECT_EQ(ring->GetColor(), Color(1.0f, 128 / 255.0f, 128 / 255.0f, 1.0f));
  }
  EXPECT_FALSE(LevelConstructor::ringLines[1][0]->mesh->castShadows);
}

}  // namespace
}  // namespace updraft::game
