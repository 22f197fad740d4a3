#pragma once
// One framing of the follow camera: the racer states it serves, where the
// camera sits and looks relative to the racer's hips, and how fast it gets
// there.
#include <vector>

#include "engine/core/Math.h"
#include "engine/io/Fields.h"
#include "game/characters/CharacterState.h"

namespace updraft::game {

struct CameraTargetSettings {
  Vec3 positionOffset{0.0f};  // camera from the hips, metres, world axes
  Vec3 lookOffset{0.0f};      // look point from the hips, metres, world axes

  void Visit(FieldVisitor& v) {
    Field(v, "positionOffset", positionOffset);
    Field(v, "lookOffset", lookOffset);
  }
};

struct CameraBehaviourSettings {
  float positionSnapSpeed = 1.0f;  // per second: offset toward the framing's
  float rotationSnapSpeed = 1.0f;  // per second: rotation toward the look point

  void Visit(FieldVisitor& v) {
    Field(v, "positionSnapSpeed", positionSnapSpeed);
    Field(v, "rotationSnapSpeed", rotationSnapSpeed);
  }
};

struct CameraSettings {
  std::vector<CharacterState> characterBehaviours;  // the racer states served
  CameraTargetSettings target;
  CameraBehaviourSettings behaviour;

  void Visit(FieldVisitor& v) {
    Field(v, "characterBehaviours", characterBehaviours);
    Field(v, "target", target);
    Field(v, "behaviour", behaviour);
  }
};

}  // namespace updraft::game
