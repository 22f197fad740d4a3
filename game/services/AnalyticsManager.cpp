/*
 * Turns race events into progression events for the analytics client and app activations into
 * calls on the social client. Initialize obtains both clients from a replaceable factory, starts
 * them and then subscribes to the static race events; OnDestroy undoes the subscriptions. The
 * native factory puts both clients on one shared outbox, which gets a transport only when a usable
 * endpoint is configured. Either client may be null, so each use checks first.
 */
#include "game/services/AnalyticsManager.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/PreferenceStore.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"
#include "game/progression/GameManager.h"
#include "game/services/AnalyticsSettings.h"
#include "game/records/NumberFormat.h"
#include "game/services/QueuedAnalytics.h"
#include "game/ui/StringUtils.h"
#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace updraft::game {

std::function<AnalyticsClients()> AnalyticsManager::clientFactory = &AnalyticsManager::CreateNativeClients;
std::string AnalyticsManager::endpointOverride;

namespace {
// Gives both statics their starting values back, so a factory or endpoint set earlier does not
// carry over.
StaticReset reset_([] {
  AnalyticsManager::clientFactory = &AnalyticsManager::CreateNativeClients;
  AnalyticsManager::endpointOverride.clear();
});

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative char values other than
  // EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

AnalyticsClients AnalyticsManager::CreateNativeClients() {
  AnalyticsSettingsData settings = AnalyticsSettingsDataAsset::GetData();
  UploaderSettings upload;
  // A non-empty override wins over the endpoint in the settings asset.
  upload.endpoint = endpointOverride.empty() ? settings.endpoint : endpointOverride;
  upload.batchSize = settings.batchSize;
  upload.retrySeconds = settings.retrySeconds;
  upload.maxRetrySeconds = settings.maxRetrySeconds;
  const std::string dir = PreferenceStore::DataDir();
  // Without a data folder the path stays empty, rather than becoming a bare file name in the
  // working directory.
  const std::string path = dir.empty() ? std::string() : (std::filesystem::path(dir) / AnalyticsQueue::kFileName).string();
  std::unique_ptr<AnalyticsTransport> transport;
  // The transport stays null both for an empty endpoint and for a rejected one; only the second is
  // logged as an error.
  if (!upload.endpoint.empty()) {
    if (AnalyticsUploader::IsUsableEndpoint(upload.endpoint))
      transport = CreateDefaultTransport();
    else
      Log::Error("Analytics: endpoint \"{}\" is not an http(s) address; events stay in the local queue",
                 upload.endpoint);
  }
  // Both clients share ownership of this outbox, so it lives until the last of them is gone.
  auto outbox = std::make_shared<AnalyticsOutbox>(path, std::move(transport), upload);
  return {std::make_shared<QueuedAnalyticsClient>(outbox), std::make_shared<QueuedSocialClient>(outbox)};
}

void AnalyticsManager::Initialize() {
  Log::Info("Initialize => Character Manager");
#if defined(__APPLE__) && TARGET_OS_IPHONE
  Time::SetTargetFrameRate(60);
#endif
  // An empty factory yields two null clients; the rest of the manager then runs without sending
  // anything.
  clients_ = clientFactory ? clientFactory() : AnalyticsClients{};
  if (clients_.analytics) clients_.analytics->Initialize();
  if (auto social = clients_.social) {
    // The callback holds the client, not the manager: it may come after the
    // manager is gone.
    std::weak_ptr<SocialClient> weak = social;
    social->Initialize([weak] {
      if (auto client = weak.lock(); client && client->IsInitialized()) client->ActivateApp();
    });
  }
  BakeEvents();
}

// Call once per OnDestroy: a second call would overwrite the ids, and the first handlers, which
// capture this, could no longer be unsubscribed.
void AnalyticsManager::BakeEvents() {
  startSubscription_ = GameplayManager::OnStart.Subscribe([this] {
    if (!clients_.analytics) return;
    ProgressionEvent e;
    e.status = ProgressionStatus::Start;
    // The level is read when the event fires, so a profile change made before that point shows up
    // in the report.
    e.progression01 = GetLevelString(GameManager::User().level);
    clients_.analytics->AddProgressionEvent(e);
  });
  gameoverSubscription_ =
      GameplayManager::OnGameover.Subscribe([this](int32_t placing, int32_t coinReward, AirstripRegionType landing) {
        if (!clients_.analytics) return;
        ProgressionEvent e;
        e.status = ProgressionStatus::Complete;
        e.progression01 = GetLevelString(GameManager::User().level);
        e.progression02 = GetPlacingString(placing);
        e.progression03 = GetLandingString(landing);
        e.score = coinReward;
        clients_.analytics->AddProgressionEvent(e);
      });
  crashSubscription_ =
      GameplayManager::OnCrash.Subscribe([this](int32_t, int32_t coinReward, float levelProgress) {
        if (!clients_.analytics) return;
        ProgressionEvent e;
        e.status = ProgressionStatus::Fail;
        e.progression01 = GetLevelString(GameManager::User().level);
        e.progression02 = GetLevelProgressString(levelProgress);
        e.score = coinReward;
        clients_.analytics->AddProgressionEvent(e);
      });
}

// The race events are static and outlive any one scene: a manager that
// goes takes its handlers with it.
void AnalyticsManager::OnDestroy() {
  if (startSubscription_) GameplayManager::OnStart.Unsubscribe(startSubscription_);
  if (gameoverSubscription_) GameplayManager::OnGameover.Unsubscribe(gameoverSubscription_);
  if (crashSubscription_) GameplayManager::OnCrash.Unsubscribe(crashSubscription_);
  // Zero stands for no subscription, so a repeated call, or one without Initialize, does nothing.
  startSubscription_ = gameoverSubscription_ = crashSubscription_ = 0;
}

void AnalyticsManager::OnApplicationPause(bool paused) {
  // Going to the background flushes queued events; coming back reports an activation instead.
  if (paused && clients_.analytics) clients_.analytics->Flush();
  if (!paused) SendActivation();
}

void AnalyticsManager::SendActivation() {
  // A return before the client is ready sends nothing here; the callback given in Initialize
  // reports the activation once it is.
  if (clients_.social && clients_.social->IsInitialized()) clients_.social->ActivateApp();
}

// Levels are stored from zero, so a stored 0 is reported as "Level 1".
std::string AnalyticsManager::GetLevelString(int value) const { return fmt::format("Level {}", value + 1); }

std::string AnalyticsManager::GetPlacingString(int placing) const {
  // Placing also counts from zero; the number and its suffix both use placing + 1, so they agree.
  return fmt::format("Finished in {}{}", placing + 1, Upper(StringUtils::GetCardinalNumberExtension(placing + 1)));
}

std::string AnalyticsManager::GetLandingString(AirstripRegionType type) const {
  return fmt::format("Landing on {} region", ToString(type));
}

std::string AnalyticsManager::GetLevelProgressString(float progress) const {
  // Progress is a fraction: 0.456 becomes 45.6 and reads "Completed 46 percent of level". It is
  // not clamped, and a non-finite value reads as 0.
  return fmt::format("Completed {} percent of level", FormatWholeNumber(static_cast<double>(progress) * 100.0));
}

}  // namespace updraft::game
