#pragma once
// Turns the racer's state changes into the parameters of its two animation
// state machines: the race body ("Running", "Flying") and the pose body shown
// at the end of a race ("Celebrate", "Victory").
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterState.h"
#include "game/level/AirstripRegionType.h"

namespace updraft {
class Animator;
}

namespace updraft::game {

class CharacterBehaviour;

class CharacterAnimator : public Component {
  UPDRAFT_COMPONENT(CharacterAnimator)

 public:
  Ref<CharacterBehaviour> character;  // the racer on this object; found on creation
  Ref<Animator> animator;             // the race body; may be absent
  Ref<Animator> gameoverAnimator;     // the pose body; its object waits inactive
  // The least landing region the celebrating pose is kept for.
  AirstripRegionType celebrationRegion = AirstripRegionType::Perfect;

  void UpdateBehaviour(CharacterState behaviour);

  // The placing of the racer on a racing line (0 leads, -1 unplaced): the
  // race above knows it and wires this in (RegisterGameComponents).
  static std::function<int32_t(int32_t lineIndex)> placingOf;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowGameoverPose();
  bool subscribed_ = false;
};

}  // namespace updraft::game
