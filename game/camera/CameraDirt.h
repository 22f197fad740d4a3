#pragma once
// Dirt smeared over the screen after a bird strikes the user's racer. Every
// dirt component in the scene follows one static on/off switch, so a bird
// only has to say "the screen is dirty for this long".
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace updraft {
class ParticleSystem;
}

namespace updraft::game {

class CameraDirt : public Component {
  UPDRAFT_COMPONENT(CameraDirt)

 public:
  // The key of the pending clean-up in the TimeManager.
  static constexpr const char* kCallbackKey = "Camera Dirt";

  // On/off requests for every enabled dirt component.
  static Event<bool> OnChangeState;

  // Dirties the screen now and cleans it `delay` seconds after the latest
  // call; a delay of 0 or less cleans it at once.
  static void ApplyEffect(float delay);
  static void SetState(bool state);

  // Switches this component's emitter (subscribed to OnChangeState).
  void SetBehaviour(bool state);

  void OnEnable() override;
  void OnDisable() override;

  ParticleSystem* particle() const { return particle_; }

 private:
  ParticleSystem* particle_ = nullptr;  // the effect on this object
};

}  // namespace updraft::game
