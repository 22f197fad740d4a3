#pragma once
// Helpers for the game's tests: a fresh process state per test and a
// scratch asset folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"
#include "engine/io/PreferenceStore.h"
#include "game/progression/UserData.h"

namespace updraft::game::testing {

inline void ForgetProfile() {
  PreferenceStore::DeleteKey(UserData::databaseKey);
  PreferenceStore::DeleteKey(UserData::corruptKey);
}

// Points the asset root at an empty scratch folder while it lives.
class ScratchAssets {
 public:
  ScratchAssets() : previous_(Resources::Root()) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::temp_directory_path() /
            ("updraft-game-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    Resources::ReleaseAll();
    Resources::SetRoot(root_.string());
  }
  ~ScratchAssets() {
    Resources::ReleaseAll();
    Resources::SetRoot(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  ScratchAssets(const ScratchAssets&) = delete;
  ScratchAssets& operator=(const ScratchAssets&) = delete;

  // Writes "<path>.json" holding {"type": type, "data": data}.
  void Write(const std::string& path, const std::string& type, const std::string& data) {
    WriteText(path + ".json", "{\"type\": \"" + type + "\", \"data\": " + data + "}");
  }
  void WriteText(const std::string& file, const std::string& text) {
    auto full = root_ / file;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  void MakeDirectory(const std::string& dir) { std::filesystem::create_directories(root_ / dir); }

 private:
  std::string previous_;
  std::filesystem::path root_;
};

// Every test starts from a fresh game: static managers reset, no profile.
class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    ForgetProfile();
  }
  void TearDown() override {
    ForgetProfile();
    StaticState::ResetAll();
  }
};

}  // namespace updraft::game::testing
