#pragma once
// The leader's crown. Shown (through its "Enable" animation) only on the
// racer that leads; it floats over the glider while the racer races and moves
// onto the racer's head when it celebrates. A crash takes it away.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterState.h"

namespace updraft {
class Animator;
class Transform;
}  // namespace updraft

namespace updraft::game {

class CharacterBehaviour;

class CrownBehaviour : public Component {
  UPDRAFT_COMPONENT(CrownBehaviour)

 public:
  // Authored.
  Ref<CharacterBehaviour> character;  // the wearer
  Ref<Animator> animator;             // the crown model's show/hide; may be absent
  Ref<Transform> gliderPivot;         // where it rides while the racer races
  Vec3 gliderOffset{0.0f};            // metres, in the pivot's axes
  float gliderScale = 1.0f;
  Ref<Transform> characterPivot;      // where it sits while the racer celebrates
  Vec3 characterOffset{0.0f};
  float characterScale = 1.0f;
  float scaleSpeed = 1.0f;   // approach rates, per second
  float offsetSpeed = 1.0f;

  // The current goal and the smoothed offset.
  Ref<Transform> targetPivot;
  Vec3 targetOffset{0.0f};
  float targetScale = 0.0f;
  Vec3 offset{0.0f};
  bool staticRotation = false;  // upright in world axes

  // Shows the crown (its racer leads) or hides it.
  void SetActive(bool state);
  void CheckCharacterState(CharacterState state);
  // targetPivot if set, else the crown's parent, else the crown itself.
  Transform& Pivot() const;

  void Visit(FieldVisitor& v) override;
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  // Its animator poses on demand exactly when the run draws nothing.
  void FollowDrawing();
  bool subscribed_ = false;
};

}  // namespace updraft::game
