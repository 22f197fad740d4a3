#pragma once
// The 32 named layers of the project ("Settings/Project Settings", list
// "layers"; empty names are unused) and layer masks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace updraft {

using LayerMask = uint32_t;

class Layers {
 public:
  static constexpr int kCount = 32;
  // -1 when no layer has this name.
  static int NameToLayer(const std::string& name);
  static const std::string& LayerToName(int layer);
  // A mask of the named layers; unknown names are left out.
  static LayerMask GetMask(const std::vector<std::string>& names);
  static void SetName(int layer, std::string name);
  // Reads the names from the project settings asset; keeps the defaults
  // for what it does not name.
  static void Load();
  static void ResetToDefaults();

 private:
  static std::array<std::string, kCount>& Names();
};

}  // namespace updraft
