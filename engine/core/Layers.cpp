/*
 * Keeps one table of layer names and translates between a name, its index and its bit in a mask.
 * Lookups and changes all reach the table through Names(), which builds it on first use. Load lays
 * the project's names over whatever the table holds at that moment, and the registered reset puts
 * the defaults back.
 */
#include "engine/core/Layers.h"

#include "engine/core/StaticState.h"
#include "engine/io/Resources.h"

namespace updraft {
namespace {
StaticReset reset_([] { Layers::ResetToDefaults(); });
}

std::array<std::string, Layers::kCount>& Layers::Names() {
  static std::array<std::string, kCount> names = [] {
    std::array<std::string, kCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

void Layers::ResetToDefaults() {
  auto& n = Names();
  n.fill("");
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
}

int Layers::NameToLayer(const std::string& name) {
  // Unused slots hold empty strings, so without this an empty name would match slot 3 of the
  // defaults.
  if (name.empty()) return -1;
  auto& n = Names();
  // If two slots share a name, the lower index wins.
  for (int i = 0; i < kCount; ++i)
    if (n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string none;
  if (layer < 0 || layer >= kCount) return none;
  return Names()[static_cast<size_t>(layer)];
}

// Layer i becomes bit i: "Default" and "UI" give 1 | 32 = 33.
LayerMask Layers::GetMask(const std::vector<std::string>& names) {
  LayerMask m = 0;
  for (auto& s : names)
    if (int l = NameToLayer(s); l >= 0) m |= 1u << l;
  return m;
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < kCount) Names()[static_cast<size_t>(layer)] = std::move(name);
}

void Layers::Load() {
  auto doc = Resources::ReadDocument("Settings/Project Settings");
  if (!doc) return;
  auto it = doc->data.find("layers");
  if (it == doc->data.end() || !it->is_array()) return;
  for (size_t i = 0; i < it->size() && i < kCount; ++i)
    if ((*it)[i].is_string() && !(*it)[i].get<std::string>().empty()) SetName(static_cast<int>(i), (*it)[i].get<std::string>());
}

}  // namespace updraft
