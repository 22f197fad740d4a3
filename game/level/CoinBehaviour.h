#pragma once
// A coin trailing a boost ring. It spins; the racer that touches it draws it
// to its hips, and it is credited to that racer when it arrives (or at once
// when the racer crashes or finishes first). In a run that draws nothing a
// coin nobody has touched is passed by each frame (its updates are off until
// a racer collects it); a run that starts drawing later leaves such coins
// still until then.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/level/CollectableBehaviour.h"

namespace updraft {
class MeshRenderer;
class ParticleSystem;
}  // namespace updraft

namespace updraft::game {

enum class CharacterState : int32_t;

class CoinBehaviour : public CollectableBehaviour {
  UPDRAFT_COMPONENT(CoinBehaviour)

 public:
  // Authored.
  Ref<MeshRenderer> mesh;          // the spinning coin
  Ref<ParticleSystem> particle;    // shown when collected; may be absent
  int32_t value = 1;               // coins credited
  float rotateSpeed = 260.0f;      // degrees per second
  float characterFollowSpeed = 5.0f;      // per second
  float characterCollectDistance = 0.5f;  // metres from the hips at which it is credited

  // State.
  Ref<CharacterBehaviour> collectTarget;
  Vec3 characterOffset{0.0f};  // the coin's position relative to FollowTarget

  // The collecting racer's hips while it has one; else the coin's position.
  Vec3 FollowTarget() const;

  void CharacterCollect(CharacterBehaviour& character) override;
  void Disable() override;
  void RegisterCoinToCharacter(CharacterBehaviour& character);
  void CheckCharacterBehaviour(CharacterState state);

  // Credits every coin still flying to this racer. The race calls it before
  // it works out the reward, so that a coin touched just before touchdown or
  // a crash is paid.
  static void RegisterCoinsInFlight(CharacterBehaviour& character);

  void Visit(FieldVisitor& v) override;
  void Update() override;

 protected:
  void DisableVfx() override;

 private:
  Subscription stateSubscription_ = 0;
  bool registered_ = false;
};

}  // namespace updraft::game
