/*
 * Passes the tuning record through a field visitor and turns heights above the level's floor into
 * world heights. The racer asks for its ceiling on entering Flying and again on entering Landing,
 * so the floor's position at those moments counts.
 */
#include "game/characters/CharacterBehaviourSettings.h"

#include "game/level/FloorBehaviour.h"
#include "game/level/LevelConstructor.h"

namespace updraft::game {

float CharacterBehaviourSettings::GetMaxHeight(float localHeight) const {
  // With the floor at y = -4, a local height of 20 gives a ceiling of 16.
  if (auto* floor = LevelConstructor::floor.get()) return floor->transform().position().y + localHeight;
  return localHeight;
}

namespace {
// Layer masks are 32-bit sets; the field system stores them as int32.
void MaskField(FieldVisitor& v, const char* name, LayerMask& mask) {
  // A mask with its top bit set shows up here as a negative number; the cast back restores the
  // same bits.
  int32_t bits = static_cast<int32_t>(mask);
  Field(v, name, bits);
  // The visitor works on the copy, so the mask changes only when the visitor writes values into
  // the record.
  if (v.Writes()) mask = static_cast<LayerMask>(bits);
}
}  // namespace

// The quoted names identify the fields, so they have to match the authored data, the spelling of
// airstipLayerMask included.
void CharacterBehaviourSettings::Visit(FieldVisitor& v) {
  Field(v, "turningSpeed", turningSpeed);
  Field(v, "runningMaxSpeed", runningMaxSpeed);
  Field(v, "runningAcceleration", runningAcceleration);
  Field(v, "stopAcceleration", stopAcceleration);
  Field(v, "runningMaxTime", runningMaxTime);
  Field(v, "takeOffDelay", takeOffDelay);
  Field(v, "startFlyingHeight", startFlyingHeight);
  Field(v, "flyingSpeed", flyingSpeed);
  Field(v, "flyingAcceleration", flyingAcceleration);
  Field(v, "maxFlyingHeight", maxFlyingHeight);
  Field(v, "flyingControllerMultiplier", flyingControllerMultiplier);
  Field(v, "fallingControllerMultiplier", fallingControllerMultiplier);
  Field(v, "minFlyingTurningAngle", minFlyingTurningAngle);
  Field(v, "maxFlyingTurningAngle", maxFlyingTurningAngle);
  Field(v, "boostAcceleration", boostAcceleration);
  Field(v, "boostSpeed", boostSpeed);
  Field(v, "boostActiveTime", boostActiveTime);
  Field(v, "landingSpeed", landingSpeed);
  Field(v, "landingStopAcceleration", landingStopAcceleration);
  Field(v, "airstripLandingDistance", airstripLandingDistance);
  MaskField(v, "floorLayerMask", floorLayerMask);
  MaskField(v, "airstipLayerMask", airstipLayerMask);
  Field(v, "landingFloorDistance", landingFloorDistance);
  Field(v, "landingCrashMaxAngle", landingCrashMaxAngle);
}

}  // namespace updraft::game
