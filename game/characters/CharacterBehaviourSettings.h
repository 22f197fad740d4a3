#pragma once
// One racer's tuning record, authored inside the racer template. Every racer
// holds its own copy; the race writes flyingSpeed and boostSpeed from the
// upgrades, the flight rewrites maxFlyingHeight and airstripLandingDistance.
#include "engine/core/Layers.h"
#include "engine/io/Fields.h"

namespace updraft::game {

struct CharacterBehaviourSettings {
  float turningSpeed = 8.0f;                 // per second: rotation towards the travel direction
  float runningMaxSpeed = 10.0f;             // m/s while Running
  float runningAcceleration = 8.0f;          // m/s^2 while Running
  float stopAcceleration = 20.0f;            // m/s^2 while Idle
  float runningMaxTime = 1.5f;               // s of running before the take-off
  float takeOffDelay = 1.0f;                 // s of TakeOff
  float startFlyingHeight = 3.0f;            // m gained along the take-off direction
  float flyingSpeed = 14.0f;                 // m/s target while Flying
  float flyingAcceleration = 4.0f;           // m/s^2 in TakeOff, Flying and Landing
  float maxFlyingHeight = 20.0f;             // world y ceiling
  float flyingControllerMultiplier = 60.0f;  // degrees per second of pitch-up while climbing
  float fallingControllerMultiplier = 45.0f; // degrees per second of pitch-down while diving
  float minFlyingTurningAngle = -90.0f;      // lowest pitch, degrees
  float maxFlyingTurningAngle = 90.0f;       // highest pitch, degrees
  float boostAcceleration = 10.0f;           // m/s^2 towards boostSpeed, and braking above target
  float boostSpeed = 22.0f;                  // m/s while boosting
  float boostActiveTime = 2.0f;              // s per boost
  float landingSpeed = 10.0f;                // m/s target during Landing
  float landingStopAcceleration = 6.0f;      // m/s^2 after the touchdown
  float airstripLandingDistance = 30.0f;     // m before the strip's entry where Landing begins
  LayerMask floorLayerMask = 0;              // ground layers, for the ground distance
  LayerMask airstipLayerMask = 0;            // airstrip region layers
  float landingFloorDistance = 0.5f;         // m of ground distance that completes a landing
  float landingCrashMaxAngle = 25.0f;        // degrees of nose-up pitch that crash a landing

  // World y of the level's floor plus localHeight, or localHeight alone when
  // the level has no floor.
  float GetMaxHeight(float localHeight) const;

  void Visit(FieldVisitor& v);
};

}  // namespace updraft::game
