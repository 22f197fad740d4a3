#pragma once
// Pays a returning player for the time the app spent away (closed or in the
// background). Going away stores the clock under "Offline_Date"; coming back
// works out the absence, asks the upgrade table what it is worth and, if
// anything, shows a popup with the amount and a collect button. Time not paid
// out (too short to earn, or shown but not collected) is carried forward.
//
// Every login and every collection re-anchors the stored clock as well as
// every logout, so an app killed without a logout never pays one absence
// twice: at worst the time since the last anchor counts as away.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace updraft {
class Animator;
class Scene;
class Button;
class Text;
}  // namespace updraft

namespace updraft::game {

class OfflineEarningController : public Component {
  UPDRAFT_COMPONENT(OfflineEarningController)

 public:
  static constexpr const char* dataKey = "Offline_Date";

  // Authored.
  Ref<Animator> screenContent;  // the popup, shown through its "Enable" bool
  Ref<Text> earningCount;
  Ref<Button> collectButton;

  // Static state: present (between a login and a logout), and the seconds of
  // absence not yet paid out.
  static bool connected;
  static double uncollectedTime;

  OfflineEarningController();
  ~OfflineEarningController() override;

  // Whether a controller of `scene`, active and enabled, shows its popup
  // now. Looks only at the live controllers (a handful), not the scene:
  // whoever waits for a popup can ask it every frame.
  static bool AnyPopupShownIn(const Scene& scene);

  void Visit(FieldVisitor& v) override;
  void Start() override { Login(); }
  void OnApplicationPause(bool paused) override { paused ? Logout() : Login(); }
  void OnApplicationQuit() override { Logout(); }

  void Login();
  void Logout();
  void RegisterOfflineDate(double secondsTime);
  void UpdateEarningPopup(int earningReward);
  void SetEarningPopup(bool state);

 private:
  static std::vector<const OfflineEarningController*>& Live();
  void Collect(int earningReward);
  // The departure clock, now, carrying `accumulated` seconds: SetDate in
  // memory, SaveDate written at once.
  static void SetDate(double accumulated);
  static void SaveDate(double accumulated);
  // Seconds since the stored anchor plus what it carried; 0 and a log line
  // for a record that cannot be read.
  static double ReadAbsence();
};

}  // namespace updraft::game
