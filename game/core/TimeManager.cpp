#include "game/core/TimeManager.h"

#include <vector>

#include "engine/core/StaticState.h"
#include "engine/core/Time.h"

namespace updraft::game {

std::optional<std::map<std::string, TimeCallback>> TimeManager::timeCallbacks;

namespace {
// Each registration gets a serial, so the sweep after a frame's callbacks
// drops only the entries that ran, not ones an action registered anew.
std::map<std::string, uint64_t>& Serials() {
  static std::map<std::string, uint64_t> serials;
  return serials;
}
uint64_t nextSerial = 0;

StaticReset reset_([] {
  TimeManager::timeCallbacks.reset();
  Serials().clear();
  nextSerial = 0;
});
}  // namespace

void TimeManager::RegisterCallback(const std::string& key, std::function<void()> action, float delay) {
  if (delay <= 0.0f) {
    if (action) action();
    return;
  }
  TimeCallback entry{Time::time() + delay, std::move(action)};
  if (!timeCallbacks) timeCallbacks.emplace();
  (*timeCallbacks)[key] = std::move(entry);
  Serials()[key] = ++nextSerial;
}

void TimeManager::Clean() {
  timeCallbacks.reset();
  Serials().clear();
}

void TimeManager::UpdateEvents(float time) {
  if (!timeCallbacks || timeCallbacks->empty()) return;
  struct Due {
    std::string key;
    uint64_t serial;
    std::function<void()> action;
  };
  std::vector<Due> due;
  for (const auto& [key, entry] : *timeCallbacks)
    if (entry.time < time) due.push_back({key, Serials()[key], entry.action});
  auto current = [](const Due& d) {
    auto serial = Serials().find(d.key);
    return serial != Serials().end() && serial->second == d.serial;
  };
  for (auto& d : due) {
    // An earlier action of this frame may have replaced or dropped this one.
    if (!current(d)) continue;
    if (d.action) d.action();
  }
  if (!timeCallbacks) return;  // an action cleaned everything
  for (const auto& d : due) {
    if (!current(d)) continue;  // registered again meanwhile: the new entry stays
    timeCallbacks->erase(d.key);
    Serials().erase(d.key);
  }
}

void TimeManager::Update() { UpdateEvents(Time::time()); }

}  // namespace updraft::game
