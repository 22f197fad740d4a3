#pragma once
// A ring of background segments (far hills) around the camera: laid out
// anew at every level build, and following the camera across the ground
// every frame so that it always stands at the same distance.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace updraft::game {

class BackgroundBehaviour : public Component {
  UPDRAFT_COMPONENT(BackgroundBehaviour)

 public:
  // More segments than this make no visible difference and only cost.
  static constexpr int kMaxSegments = 256;

  // Authored.
  Ref<GameObject> contentHolder;            // parent of the segments
  std::vector<Ref<GameObject>> meshModels;  // segment templates, one drawn per build
  float radius = 1.0f;                      // metres from the camera
  float meshSize = 0.314f;                  // width of a segment template at scale 1

  // Lays the ring out for the level just built.
  virtual void Bake();

  void Visit(FieldVisitor& v) override;
  void Update() override;

 private:
  void CleanHolder();
};

}  // namespace updraft::game
