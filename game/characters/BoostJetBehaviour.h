#pragma once
// The racer's boost jet: flame and sparks whose emission follows the racer's
// boost progress, from nothing at rest to each emitter's rate at full boost.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace updraft {
class ParticleSystem;
}

namespace updraft::game {

class CharacterBehaviour;

// One emitter of the jet.
struct BoostJetParticle {
  Ref<ParticleSystem> particle;      // may be absent
  float maxParticleEmission = 0.0f;  // rate at full boost
  bool isOverDistance = false;       // true: per metre travelled; false: per second

  void SetProgress(float progress) const;
  void Visit(FieldVisitor& v);
};

class BoostJetBehaviour : public Component {
  UPDRAFT_COMPONENT(BoostJetBehaviour)

 public:
  Ref<CharacterBehaviour> targetBehaviour;
  std::vector<BoostJetParticle> particles;

  void UpdateBehaviour(float progress);

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription subscription_ = 0;
  Ref<CharacterBehaviour> subscribedTo_;
};

}  // namespace updraft::game
