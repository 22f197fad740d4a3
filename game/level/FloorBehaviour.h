#pragma once
// The floor under the level: a grid of ground tiles sized to the level just
// built, props scattered over it by a noise pattern (kept clear of the level
// nodes and of the airstrip entry) and a layer of clouds above the flying
// ceiling. The scattering runs as two routines that make a capped number of
// props per frame, so a large floor never stalls one.
//
// The theme dresses the floor (tiles, props, clouds). A level the theme
// leaves undressed takes the floor's own authored dressing one frame after
// the bake.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "game/level/GroundNode.h"
#include "game/level/PropBehaviour.h"
#include "game/level/PropsSettings.h"

namespace updraft::game {

class FloorBehaviour : public Component {
  UPDRAFT_COMPONENT(FloorBehaviour)

 public:
  using PropCallback = std::function<void(PropBehaviour&)>;
  using PropModels = std::vector<Ref<PropBehaviour>>;

  // Authored.
  Ref<GameObject> groundHolder;  // parent of the tiles; its height is the floor's
  Ref<GameObject> propHolder;    // parent of the props; its height is the prop test's base
  Ref<GameObject> cloudHolder;   // parent of the clouds; its height is the clouds' base
  LayerMask propLayerMask = 0;   // what the prop test ray sees
  float areaOffset = 100.0f;               // margin around the level
  float checkObstacleDistance = 30.0f;     // the test ray starts this high above a cell
  float checkObstacleDepthOffset = -10.0f; // and reaches this far past the base height
  float airstripPropsDistance = 50.0f;     // no prop this close to the airstrip entry
  // The floor's own dressing, for a level no theme dresses.
  Ref<GroundNode> groundModel;
  PropModels floorProps;
  ThemePropsSettings floorPropsSettings;
  PropModels cloudProps;
  ThemeCloudSettings cloudPropsSettings;

  // The area of the last bake: x from width.x to width.y, z from depth.x to depth.y.
  Vec2 width{0.0f};
  Vec2 depth{0.0f};
  RoutineId behaviourRoutine = 0;
  RoutineId cloudBehaviourRoutine = 0;

  // World height of the ground at the last bake; the camera keeps above it.
  static float depthZero;

  // Sizes the floor to the level just built.
  virtual void Bake();
  // Replaces the tiles; returns them in the order laid.
  std::vector<GroundNode*> BakeGround(GroundNode* model);
  // Restart the scattering of props or clouds; the callback sees every new one.
  void Populate(const PropModels& models, const ThemePropsSettings& settings, PropCallback setCallback);
  void PopulateCloud(const PropModels& models, const ThemeCloudSettings& settings, PropCallback setCallback);
  // Where the airstrip's keep-out is measured from (the full keep-out when
  // there is no airstrip).
  float GetAirstripDistance(Vec3 point) const;

  void Visit(FieldVisitor& v) override;
  void Update() override;

 private:
  void UpdateSize();
  void UpdateSize(Vec2 newWidth, Vec2 newDepth);
  static void CleanHolder(GameObject* holder);
  Routine PopulateBehaviour(PropModels models, ThemePropsSettings settings, PropCallback setCallback);
  Routine PopulateCloudBehaviour(PropModels models, ThemeCloudSettings settings, PropCallback setCallback);
  PropBehaviour* PlaceProp(const PropModels& models, GameObject& holder, Vec3 position);
  void DressUndressed();

  bool dressPending_ = false;  // baked, and not dressed since
};

}  // namespace updraft::game
