#pragma once
// Cloud fog streaming past the camera while the followed racer flies above
// its ceiling. Emitters are switched only when the fog turns on or off;
// particles already out live out their lifetime.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace updraft {
class ParticleSystem;
}

namespace updraft::game {

class CameraBehaviour;

class CameraCloudFog : public Component {
  UPDRAFT_COMPONENT(CameraCloudFog)

 public:
  Ref<CameraBehaviour> cameraBehaviour;     // whose racer is watched
  std::vector<Ref<ParticleSystem>> particles;  // the fog emitters
  bool activeFog = false;

  // Unless forced, does nothing when the fog already is in `state`.
  void SetFog(bool state, bool forced);

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void Update() override;
};

}  // namespace updraft::game
