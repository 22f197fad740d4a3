#pragma once
// What every fuzz harness shares: a quiet log, a scratch folder of its own
// and the game's component types registered once.
#include <cstddef>
#include <cstdint>
#include <string>

namespace updraft::fuzz {

// Runs once per process: silences the log (an input may log thousands of
// lines), registers the game's components.
void PrepareOnce();
// A scratch folder for this process, created on first use.
const std::string& ScratchDir();
// Writes `size` bytes to `path`, replacing what was there.
void WriteFile(const std::string& path, const uint8_t* data, size_t size);
// The authored assets folder (UPDRAFT_ASSETS or the one beside the program).
std::string AssetsDir();

}  // namespace updraft::fuzz
