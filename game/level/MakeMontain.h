#pragma once
// A scene tool that stacks blocks into a dome-shaped hill: columns inside a
// circle, higher towards the middle, grass on top of dirt. The hill is built
// once when the tool starts (and again on Rebuild), from a generator of its
// own, so it never disturbs the game's shared draws.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace updraft::game {

class MakeMontain : public Component {
  UPDRAFT_COMPONENT(MakeMontain)

 public:
  float groundSize = 1.0f;  // metres per block
  Ref<GameObject> dirt;     // block template
  Ref<GameObject> grass;    // block template for the top of a column
  int32_t lenght = 8;       // blocks per side
  int32_t height = 4;       // highest stack, in blocks
  int32_t seed = 0;

  // Replaces the built blocks with a new hill from the current fields.
  void Rebuild();

  void Visit(FieldVisitor& v) override;
  void Start() override { Rebuild(); }
};

}  // namespace updraft::game
