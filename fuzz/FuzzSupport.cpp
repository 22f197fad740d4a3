/*
 * Gives the harnesses their process-wide setup and puts fuzz input on disk. The setup sits in
 * function-local statics, so calling it for each input does the work once.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "game/GameComponents.h"

namespace fs = std::filesystem;

namespace updraft::fuzz {

void PrepareOnce() {
  static const bool once = [] {
    // Set before the registration below, so that its log lines are dropped too.
    Log::SetSink([](const LogLine&) {});
    game::PrepareGameRuntime();
    return true;
  }();
  (void)once;
}

const std::string& ScratchDir() {
  static const std::string dir = [] {
    // The process id keeps harnesses running side by side apart.
    fs::path p = fs::temp_directory_path() / ("updraft-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string AssetsDir() { return Resources::Root(); }

}  // namespace updraft::fuzz
