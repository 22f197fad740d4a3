#pragma once
// How a theme scatters its floor props and its clouds: the grid step, the
// noise that picks cells, and how many are made per frame.
#include <cstdint>
#include <memory>

#include "game/level/RangeValue.h"
#include "game/records/RecordFields.h"

namespace updraft::game {

struct ThemePropsSettings {
  int32_t assetsDistance = 10;      // metres between grid cells
  float density = 0.5f;             // a cell takes a prop where the noise is at most this
  float noiseSize = 0.05f;          // noise frequency per metre
  int32_t maxInstancesPerFrame = 25;

  void Visit(FieldVisitor& v) {
    Field(v, "assetsDistance", assetsDistance);
    Field(v, "density", density);
    Field(v, "noiseSize", noiseSize);
    Field(v, "maxInstancesPerFrame", maxInstancesPerFrame);
  }
};

struct ThemeCloudSettings {
  int32_t assetsDistance = 40;
  std::shared_ptr<RangeValueFloat> maxHeightOffset;  // metres above the flying ceiling; may be absent
  float density = 0.5f;
  float noiseSize = 0.05f;
  int32_t maxInstancesPerFrame = 25;

  void Visit(FieldVisitor& v) {
    Field(v, "assetsDistance", assetsDistance);
    Field(v, "maxHeightOffset", maxHeightOffset);
    Field(v, "density", density);
    Field(v, "noiseSize", noiseSize);
    Field(v, "maxInstancesPerFrame", maxInstancesPerFrame);
  }
};

}  // namespace updraft::game
