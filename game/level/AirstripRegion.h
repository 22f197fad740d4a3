#pragma once
// One graded landing region of the airstrip: a flat coloured plane inside an
// outline of its own colour, with its grade painted across it in the
// outline's colour, so it reads by word as well as by colour. Its template carries a collider tagged
// "Airstrip" on the airstrip layer, which is how a racer finds the grade of
// the ground it touches down on.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/AirstripRegionType.h"

namespace updraft::game {

class AirstripRegion : public Component {
  UPDRAFT_COMPONENT(AirstripRegion)

 public:
  AirstripRegionType type = AirstripRegionType::Unknown;
  // Edge length of the plane mesh at scale 1.
  float planeMeshSize = 10.0f;
  // The surface, lying in its local x-z plane.
  Ref<MeshRenderer> plane;
  // The outline; its object is turned so that its local x runs along the
  // region's width and its local y along the region's depth.
  Ref<LineRenderer> line;
  float regionWidth = 1.0f;  // metres along x
  float regionDepth = 1.0f;  // metres across
  float lineWidth = 0.1f;

  // Resizes the region, then refreshes plane and outline.
  void SetRegion(float width, float depth);
  // Colours plane and outline, each through its own material instance.
  void SetColor(Color regionColor, Color lineColor);
  // Paints `text` across the region (reading as a racer flying in sees it),
  // in `color`; an empty text takes the label away.
  void SetLabel(const std::string& text, Color color);
  // The painted word (null without one).
  MeshRenderer* label() const { return label_.get(); }

  void Visit(FieldVisitor& v) override;

 private:
  friend class AirstripBehaviour;
  void UpdateView();
  // Scales the plane to fill the inside of the outline.
  void UpdateRegion();
  // Lays the outline's four corners.
  void UpdateLine();

  bool ownLineMaterial_ = false;
  Ref<MeshRenderer> label_;
};

}  // namespace updraft::game
