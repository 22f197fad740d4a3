#pragma once
// The airstrip at the far end of a level. Along the race it is divided into
// graded landing regions; across it offers one landing lane per racing line,
// so that racers touch down side by side.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/AirstripRegion.h"
#include "game/level/AirstripRegionType.h"

namespace updraft::game {

// One region of the strip, in forward order.
struct AirstripRegionSettings {
  AirstripRegionType type = AirstripRegionType::Unknown;
  float width = 0.0f;  // metres along x

  void Visit(FieldVisitor& v) {
    Field(v, "type", type);
    Field(v, "width", width);
  }
};

// The colours of the regions of one grade.
struct AirstripColorSettings {
  AirstripRegionType type = AirstripRegionType::Unknown;
  Color regionColor{0.0f};
  Color lineColor{0.0f};

  void Visit(FieldVisitor& v) {
    Field(v, "type", type);
    Field(v, "regionColor", regionColor);
    Field(v, "lineColor", lineColor);
  }
};

// A landing lane: from the strip's entry to its exit, shifted across.
struct AirstripLandingRay {
  Vec3 origin{0.0f};
  Vec3 target{0.0f};
  Vec3 direction{0.0f};
};

class AirstripBehaviour : public Component {
  UPDRAFT_COMPONENT(AirstripBehaviour)

 public:
  Ref<Transform> enterTransform;  // may be unset: the strip's own origin
  Ref<Transform> exitTransform;   // may be unset: the strip's own origin
  // Share of the region depth the landing lanes are spread over.
  float landingStretchDepth = 1.0f;
  Ref<AirstripRegion> regionModel;  // a template
  // Parent of the regions; its height is theirs.
  Ref<GameObject> regionHolder;
  float regionDepth = 15.0f;   // metres across, every region
  float regionOffset = 10.0f;  // metres from the entry to the first region
  std::vector<AirstripColorSettings> regionColorSettings;
  std::vector<AirstripRegionSettings> regionsSettings;
  // The laid-out regions, in forward order.
  std::vector<Ref<AirstripRegion>> regions;
  // Across (z) offsets of the landing lanes, one per racing line.
  std::vector<float> landingDepth;
  // The strip's own meshes; the theme gives them the level material.
  std::vector<Ref<MeshRenderer>> meshs;

  // Lays out the regions, then the landing lanes.
  virtual void Initialize();
  // World positions of the entry and the exit.
  virtual Vec3 EnterPoint() const;
  Vec3 ExitPoint() const;

  // The ray of a landing lane; an index outside the lanes gives the
  // unshifted entry-to-exit ray.
  AirstripLandingRay GetLandingDirection(int32_t landingIndex, bool normalize) const;
  // Strictly between entry and exit along x.
  bool InsideBounds(Vec3 point) const;
  // How far before the entry a point is (negative past it).
  float GetDistance(Vec3 point) const;

  void Visit(FieldVisitor& v) override;

 private:
  void SetRegions();
  void SetLandingDepth();
  AirstripColorSettings GetColorSettings(AirstripRegionType type) const;
  void CleanRegions();
};

}  // namespace updraft::game
