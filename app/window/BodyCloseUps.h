#pragma once
// Close-up pictures of the racers' bodies for the screenshot run: the running
// pose, the glider with its trails, the boost flame, the leader's crown, the
// end-of-race pose and a ragdoll crash. When one is due, the main camera is
// moved next to its racer after every LateUpdate until a frame has been
// rendered from there; then the picture is saved and the camera put back, so
// the follow camera carries on as if nothing happened. The screens are hidden
// for that frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/SceneSystem.h"
#include "game/autopilot/Autopilot.h"

namespace updraft {
class Canvas;
}

namespace updraft::window {

class BodyCloseUps : public SceneSystem {
 public:
  // After the constraints (the glider and the crown are placed), before the
  // renderer.
  int order() const override { return 900; }
  void AfterLateUpdate(Scene& scene) override;

  // A new race has been set up.
  void BeginRace();
  // After a rendered frame: saves the close-up that frame shows, if any, as
  // "<prefix><name>.png"; false when it could not be written.
  bool AfterRender(const std::string& prefix, std::vector<std::string>& written);
  // True while the frame is seen from a close-up, not the follow camera.
  bool aimed() const { return aimed_; }

 private:
  struct Shot {
    std::string name;
    Ref<Transform> subject;  // followed while the shot is due
    Vec3 look;               // what the camera looks at, from the subject (world axes)
    Vec3 offset;             // where the camera stands, from what it looks at
    float fieldOfView;
  };
  void Want(std::string name, Transform& subject, Vec3 look, Vec3 offset, float fieldOfView = 45.0f);
  void Restore();
  bool Taken(const std::string& name) const;
  void Aim(Scene& scene);

  std::vector<std::string> taken_;
  std::unique_ptr<Shot> due_;
  bool aimed_ = false;
  Vec3 savedPosition_{0.0f};
  Quat savedRotation_{1, 0, 0, 0};
  float savedFov_ = 60.0f;
  std::vector<Ref<Canvas>> hiddenCanvases_;  // the screens, out of the picture
};

// The pilot of a screenshot run: flies like `inner` until told to crash,
// then lets go for good, so the racer dives into the ground.
class CrashingAutopilot : public game::Autopilot {
 public:
  explicit CrashingAutopilot(std::unique_ptr<game::Autopilot> inner) : inner_(std::move(inner)) {}
  std::string_view name() const override { return inner_->name(); }
  void BeginRace() override;
  bool Decide(const game::CharacterBehaviour& racer) override;
  // Crash the race in progress once it is half-way through the flight.
  bool crashThisRace = false;

 private:
  std::unique_ptr<game::Autopilot> inner_;
  float flightStart_ = -1.0f;
};

}  // namespace updraft::window
