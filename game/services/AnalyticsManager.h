#pragma once
// Reports every race to the analytics service: a start at take-off, a
// completion at the landing and a failure at a crash, each with the level and,
// at the end, the result and the coins earned. Also starts the social client
// and reports app activations to it. One lives in the main scene.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/level/AirstripRegionType.h"
#include "game/services/AnalyticsClients.h"

namespace updraft::game {

struct AnalyticsClients {
  std::shared_ptr<AnalyticsClient> analytics;
  std::shared_ptr<SocialClient> social;
};

class AnalyticsManager : public Component {
  UPDRAFT_COMPONENT(AnalyticsManager)

 public:
  void Awake() override { Initialize(); }
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Text builders.
  std::string GetLevelString(int value) const;
  std::string GetPlacingString(int placing) const;
  std::string GetLandingString(AirstripRegionType type) const;
  std::string GetLevelProgressString(float progress) const;

  const AnalyticsClients& clients() const { return clients_; }

  // Makes the clients each new manager uses; the platform's own by default
  // (tests and the web build put theirs here). StaticState::ResetAll()
  // restores the default.
  static std::function<AnalyticsClients()> clientFactory;
  // The native clients: a queue in the player's data folder and, when
  // "Settings/Analytics Settings" names an endpoint, an uploader.
  static AnalyticsClients CreateNativeClients();
  // An endpoint that replaces the settings' one (the window's --analytics);
  // empty: the settings decide. StaticState::ResetAll() empties it.
  static std::string endpointOverride;

 private:
  void Initialize();
  void BakeEvents();
  void SendActivation();

  AnalyticsClients clients_;
  Subscription startSubscription_ = 0, gameoverSubscription_ = 0, crashSubscription_ = 0;
};

}  // namespace updraft::game
