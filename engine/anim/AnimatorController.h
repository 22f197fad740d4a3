#pragma once
// An animator controller asset: parameters, states with clips and hooks, and
// the transitions between them.
//
//   {"type": "AnimatorController", "data": {
//     "parameters": [{"name": "Enable", "type": "Bool", "default": false},
//                    {"name": "Flying", "type": "Trigger"},
//                    {"name": "Variant", "type": "Int", "default": 0},
//                    {"name": "Blend", "type": "Float", "default": 0.5}],
//     "defaultState": "Idle",
//     "states": [{"name": "Idle", "clip": "Animations/Clips/Idle" or {inline clip},
//                 "speed": 1, "hooks": [{"type": "AnimatorDraftInt", ...}]}],
//     "transitions": [{"from": "Idle" or "Any", "to": "Run",
//                      "conditions": [{"mode": "If", "parameter": "Running"},
//                                     {"mode": "Greater", "parameter": "Blend", "threshold": 0.2}],
//                      "hasExitTime": false, "exitTime": 1, "duration": 0.1,
//                      "offset": 0, "canTransitionToSelf": false}]}}
// Condition modes: If, IfNot (bools and triggers), Greater, Less (floats and
// ints), Equals, NotEqual (ints). Durations are in seconds; exit times and
// offsets are normalised state times. Transitions from "Any" are checked
// before those of the current state, each list in its authored order.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/io/JsonFields.h"

namespace updraft {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

struct AnimatorCondition {
  ConditionMode mode = ConditionMode::If;
  int parameter = -1;  // index into parameters
  float threshold = 0.0f;
};

struct AnimatorTransition {
  int from = -1;  // -1: from any state
  int to = -1;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;
  float duration = 0.0f;
  float offset = 0.0f;
  bool canTransitionToSelf = false;
};

struct AnimatorHookDef {
  std::string type;
  Json fields;
};

struct AnimatorStateDef {
  std::string name;
  std::shared_ptr<AnimationClip> clip;  // may be empty: a state that holds the pose
  float speed = 1.0f;
  std::vector<AnimatorHookDef> hooks;
  std::vector<int> transitions;  // indices into AnimatorController::transitions
};

class AnimatorController {
 public:
  static constexpr const char* kAssetType = "AnimatorController";
  static std::shared_ptr<AnimatorController> FromAsset(const Json& data, const std::string& path);
  // Builds a controller from the "data" part; problems are logged with
  // `where` and the faulty parts left out.
  static std::shared_ptr<AnimatorController> Parse(const Json& data, const std::string& where);

  std::string name;
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransition> transitions;
  std::vector<int> anyStateTransitions;
  int defaultState = 0;

  int FindState(std::string_view stateName) const;
  int FindParameter(std::string_view parameterName) const;
};

}  // namespace updraft
