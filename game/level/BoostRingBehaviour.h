#pragma once
// A boost ring hanging on a racing line: the first racer through it starts
// (or restarts) its boost. The ring stays where it is, tinted as taken.
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/level/CollectableBehaviour.h"

namespace updraft {
class MeshRenderer;
class ParticleSystem;
}  // namespace updraft

namespace updraft::game {

class BoostRingBehaviour : public CollectableBehaviour {
  UPDRAFT_COMPONENT(BoostRingBehaviour)

 public:
  static constexpr const char* kColorProperty = "_MaskColor";

  // Authored.
  Ref<MeshRenderer> mesh;        // its material carries "_MaskColor"
  Ref<ParticleSystem> particle;  // shown when collected; may be absent
  // Blended into the ring's colour once it is taken, by takenBlend (0 keeps
  // the line colour), so a player sees which rings are gone.
  Color takenColor{1.0f};
  float takenBlend = 0.0f;

  void CharacterCollect(CharacterBehaviour& character) override;
  // The line colour, on this ring's own material only.
  void SetColor(const Color& color);
  void SetShadow(bool state);
  // The ring's current "_MaskColor" (white when it has none).
  Color GetColor() const;

  void Visit(FieldVisitor& v) override;
  void Initialize() override;

 protected:
  void DisableVfx() override;

 private:
  bool tinted_ = false;  // takenColor blended in
  Color lineColor_{1.0f};
};

}  // namespace updraft::game
