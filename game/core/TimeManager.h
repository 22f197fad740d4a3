#pragma once
// Keyed delayed actions: an effect registers how to undo itself after a
// while; registering again under a pending key replaces the action and
// restarts the delay. The component runs due actions each frame.
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "game/core/TimeCallback.h"

namespace updraft::game {

class TimeManager : public Component {
  UPDRAFT_COMPONENT(TimeManager)

 public:
  // Runs `action` once, `delay` seconds of game time from now; a delay of 0
  // or less runs it at once and stores nothing.
  static void RegisterCallback(const std::string& key, std::function<void()> action, float delay);
  // Drops every pending callback.
  static void Clean();
  // Runs the callbacks due strictly before `time`, then drops them.
  static void UpdateEvents(float time);

  // Absent until the first registration with a positive delay.
  static std::optional<std::map<std::string, TimeCallback>> timeCallbacks;

  void Update() override;
};

}  // namespace updraft::game
