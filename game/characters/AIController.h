#pragma once
// A rival's pilot. It uses the player's two inputs: it starts the run with
// the user's racer, and in the air it sets or clears its racer's climb
// request. It steers along a line baked at take-off: from where the racer
// is, through the boost rings of its own line, down to its landing lane.
// Like a person it reacts late: every time the racer crosses the height of
// the point it heads for, the decision freezes for a reaction time drawn
// from the level's weighted table.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/characters/CharacterState.h"
#include "game/level/LevelAIData.h"

namespace updraft::game {

class CharacterBehaviour;

class AIController : public Component {
  UPDRAFT_COMPONENT(AIController)

 public:
  int32_t lineIndex = 0;                   // the rival's line = its place in the race's list
  Ref<CharacterBehaviour> character;       // the racer it flies
  Ref<CharacterBehaviour> userCharacter;   // the user's racer, whose start it follows (set by the race)
  std::vector<AIRectionData> reactions;    // the level's reaction table (timers shared with the record)
  float reactionTime = 0.0f;               // game time before which nothing changes
  bool inputState = false;                 // above the interest point when last looked

  // The baked flight line; absent until the first bake.
  const std::optional<std::vector<Vec3>>& behaviourLine() const { return line_; }
  void SetBehaviourLine(std::optional<std::vector<Vec3>> line);

  // Draws the pilot's view (interest point, baked line) as debug shapes.
  static bool drawDebugShapes;

  // The racer's world position.
  Vec3 Position() const;

  void Initialize(CharacterBehaviour* character, const LevelAIData& aiData, int32_t lineIndex);
  void Disable();

  // The nearest line point ahead of the racer in x, or one second ahead
  // along its velocity (index -1) when none is.
  Vec3 GetNextInterestPoint() const;
  Vec3 GetNextInterestPoint(int32_t& pointIndex) const;
  // The line's direction at the interest point; +x past the line's end.
  Vec3 GetFlyingDirection() const;

  void Update() override;
  void OnDestroy() override;

 private:
  void ChangeCharacterBehaviour(CharacterState toBehaviour);
  void Behaviour(float delta);
  void CheckToFlying(float delta);
  void BakeBehaviourLine();
  void FlyingBehaviour(float delta);
  // The line's direction at point i (from GetNextInterestPoint); +x past its end.
  Vec3 DirectionAt(int32_t i) const;
  void DrawDebugShapes() const;

  std::optional<std::vector<Vec3>> line_;
  // The line's points in x order (equal x in line order), so the point
  // ahead is a binary search rather than a scan of the whole line every
  // tick; empty when some x is not a number (then the line is scanned).
  std::vector<int32_t> byX_;
};

}  // namespace updraft::game
