#include "game/level/PropBehaviour.h"

#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/GroundNode.h"
#include "game/records/RecordFields.h"

namespace updraft::game {

namespace {
// Templates already reported for a missing size range (once each, not per copy).
std::set<std::string>& Reported() {
  static std::set<std::string> names;
  return names;
}
}  // namespace

void GroundNode::Visit(FieldVisitor& v) {
  Field(v, "mesh", mesh);
  Field(v, "size", size);
}

void PropBehaviour::Visit(FieldVisitor& v) {
  Field(v, "size", size);
  Field(v, "mesh", mesh);
}

void PropBehaviour::OnEnable() {
  // The yaw is drawn even without a mesh, so every prop takes the same
  // number of draws.
  const float yaw = Random::Range(0.0f, 360.0f);
  MeshRenderer* renderer = mesh.get();
  if (!renderer) return;
  Transform& t = renderer->transform();
  const Vec3 euler = t.localEulerAngles();
  t.SetLocalRotation(math::Euler(euler.x, yaw, euler.z));
  float s = 1.0f;
  if (HasSize()) {
    s = size.Random();
  } else {
    if (Reported().insert(gameObject().name).second) Log::Info("Prop {}: no size range, scale 1", gameObject().name);
  }
  t.SetLocalScale(Vec3(s));
}

}  // namespace updraft::game
