#pragma once
// Removes its own object `duration` seconds of game time after it was
// created (effects that play once, short-lived markers).
#include "engine/core/Component.h"
#include "engine/io/Fields.h"

namespace updraft::game {

class AutoDestroy : public Component {
  UPDRAFT_COMPONENT(AutoDestroy)

 public:
  float duration = 1.0f;  // authored

  void Visit(FieldVisitor& v) override { Field(v, "duration", duration); }
  void Awake() override;
  void Update() override;

 private:
  float createdAt_ = 0;
};

}  // namespace updraft::game
