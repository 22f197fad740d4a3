#pragma once
// The leader's crown on a racer.
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace updraft::game {

class CharacterBehaviour;

class CrownBehaviour : public Component {
  UPDRAFT_COMPONENT(CrownBehaviour)

 public:
  Ref<CharacterBehaviour> character;  // the wearer

  // Shows the crown (the racer leads) or hides it.
  void SetActive(bool state);

  void Visit(FieldVisitor& v) override;
};

}  // namespace updraft::game
