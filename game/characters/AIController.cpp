#include "game/characters/AIController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Random.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/DebugDraw.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/level/AirstripBehaviour.h"
#include "game/level/LevelConstructor.h"
#include "game/level/SplineUtils.h"

namespace updraft::game {

bool AIController::drawDebugShapes = false;

namespace {
StaticReset reset_([] { AIController::drawDebugShapes = false; });
// Spacing of the baked line's points, metres.
constexpr float kLineVertexLength = 5.0f;
}  // namespace

Vec3 AIController::Position() const {
  const CharacterBehaviour* racer = character.get();
  return racer ? racer->transform().position() : Vec3(0.0f);
}

void AIController::Initialize(CharacterBehaviour* racer, const LevelAIData& aiData, int32_t line) {
  if (!racer) {
    Disable();
    return;
  }
  reactions = aiData.rectionDatas;
  lineIndex = line;
  character = racer;
  SetEnabled(true);
  if (racer->behaviourState == CharacterState::Flying) BakeBehaviourLine();
  racer->OnChangeBehaviour.Subscribe(this, &AIController::ChangeCharacterBehaviour);
}

void AIController::Disable() {
  SetEnabled(false);
  if (auto* c = character.get()) c->OnChangeBehaviour.UnsubscribeAll(this);
}

void AIController::OnDestroy() {
  if (auto* c = character.get()) c->OnChangeBehaviour.UnsubscribeAll(this);
}

void AIController::ChangeCharacterBehaviour(CharacterState toBehaviour) {
  if (toBehaviour == CharacterState::Flying) BakeBehaviourLine();
}

void AIController::Update() { Behaviour(Time::deltaTime()); }

void AIController::Behaviour(float delta) {
  CharacterBehaviour* racer = character.get();
  if (!racer) {
    Disable();
    return;
  }
  switch (racer->behaviourState) {
    case CharacterState::Idle:
    case CharacterState::Running: CheckToFlying(delta); break;
    case CharacterState::Flying:
    case CharacterState::Landing: FlyingBehaviour(delta); break;
    case CharacterState::TakeOff:
    case CharacterState::Die:
    case CharacterState::Celebration: break;
  }
  if (drawDebugShapes) DrawDebugShapes();
}

// Rivals wait as long as the user's racer waits and run as soon as it runs.
void AIController::CheckToFlying(float) {
  CharacterBehaviour* userRacer = userCharacter.get();
  if (!userRacer) return;
  CharacterBehaviour& racer = *character;
  if (userRacer->behaviourState != CharacterState::Idle) {
    if (racer.behaviourState != CharacterState::Running) racer.SetBehaviourState(CharacterState::Running);
  } else if (racer.behaviourState != CharacterState::Idle) {
    racer.SetBehaviourState(CharacterState::Idle);
  }
}

// From the racer, through the rings of its own line, to a point part of the
// way down its landing lane and on to the lane's end.
void AIController::BakeBehaviourLine() {
  const auto& lines = LevelConstructor::nodeLines;
  if (lineIndex < 0 || lineIndex >= static_cast<int32_t>(lines.size())) return;  // keep any previous line
  std::vector<Vec3> points = LevelConstructor::GetBoostRingPositions(lines[static_cast<size_t>(lineIndex)]);
  points.insert(points.begin(), Position());
  if (AirstripBehaviour* strip = LevelConstructor::airstrip.get()) {
    const CharacterBehaviour* racer = character.get();
    const AirstripLandingRay ray = strip->GetLandingDirection(racer ? racer->landingLineIndex : 0, false);
    const float r = Random::Range(0.2f, 0.8f);
    points.push_back(ray.origin + (ray.target - ray.origin) * r);
    points.push_back(ray.target);
  }
  SetBehaviourLine(SplineUtils::GetSpline(points, kLineVertexLength));
}

void AIController::SetBehaviourLine(std::optional<std::vector<Vec3>> line) {
  line_ = std::move(line);
  byX_.clear();
  if (!line_) return;
  const std::vector<Vec3>& points = *line_;
  for (const Vec3& p : points)
    if (std::isnan(p.x)) return;
  byX_.resize(points.size());
  for (size_t i = 0; i < points.size(); ++i) byX_[i] = static_cast<int32_t>(i);
  std::stable_sort(byX_.begin(), byX_.end(), [&](int32_t a, int32_t b) {
    return points[static_cast<size_t>(a)].x < points[static_cast<size_t>(b)].x;
  });
}

Vec3 AIController::GetNextInterestPoint() const {
  int32_t ignored = -1;
  return GetNextInterestPoint(ignored);
}

Vec3 AIController::GetNextInterestPoint(int32_t& pointIndex) const {
  const CharacterBehaviour* racer = character.get();
  const Vec3 position = Position();
  pointIndex = -1;
  Vec3 point = position + (racer ? racer->velocity : Vec3(0.0f));  // where it will be in a second
  if (!line_) return point;
  const std::vector<Vec3>& line = *line_;
  if (byX_.size() != line.size() || std::isnan(position.x)) {
    float nearest = 0.0f;
    for (size_t i = 0; i < line.size(); ++i) {
      const Vec3& p = line[i];
      if (p.x <= position.x) continue;
      const float gap = std::fabs(p.x - position.x);
      if (pointIndex < 0 || gap < nearest) {  // on equal gaps the earlier point wins
        nearest = gap;
        pointIndex = static_cast<int32_t>(i);
        point = p;
      }
    }
    return point;
  }
  // The same answer from the x order: the first point past the racer has the
  // smallest gap, and the gap (rounded) never shrinks further along, so the
  // points of equal gap follow it in a run; of those the earliest wins.
  auto at = std::upper_bound(byX_.begin(), byX_.end(), position.x,
                             [&](float x, int32_t i) { return x < line[static_cast<size_t>(i)].x; });
  if (at == byX_.end()) return point;
  const float nearest = std::fabs(line[static_cast<size_t>(*at)].x - position.x);
  pointIndex = *at;
  for (++at; at != byX_.end() && std::fabs(line[static_cast<size_t>(*at)].x - position.x) == nearest; ++at)
    pointIndex = std::min(pointIndex, *at);
  return line[static_cast<size_t>(pointIndex)];
}

Vec3 AIController::GetFlyingDirection() const {
  int32_t i = -1;
  GetNextInterestPoint(i);
  return DirectionAt(i);
}

Vec3 AIController::DirectionAt(int32_t i) const {
  const int32_t count = line_ ? static_cast<int32_t>(line_->size()) : 0;
  if (i >= 0 && i < count - 1)
    return math::Normalize((*line_)[static_cast<size_t>(i) + 1] - (*line_)[static_cast<size_t>(i)]);
  return Vec3(1.0f, 0.0f, 0.0f);
}

// Climb while the racer travels lower than half-way between the line's
// direction and the direction to a point just past the interest point; on
// the landing approach also pull up from too steep a descent. Every crossing
// of the interest point's height costs a reaction time.
void AIController::FlyingBehaviour(float) {
  if (Time::time() < reactionTime) return;
  CharacterBehaviour& racer = *character;
  const Vec3 position = Position();
  int32_t index = -1;
  const Vec3 p = GetNextInterestPoint(index);  // one scan of the line serves both
  const Vec3 d = DirectionAt(index);
  const Vec3 aim = p + d;
  const Vec3 toAim = math::Normalize(aim - position);
  const Vec3 wanted = math::Normalize(d + toAim);
  const Vec3 travel = math::Normalize(racer.velocity);
  bool climb = travel.y < wanted.y;
  if (!climb && racer.behaviourState == CharacterState::Landing) {
    const float descent = math::DeltaAngle(CharacterBehaviour::GetAnglyByDirection(racer.velocity), 0.0f);
    climb = descent >= racer.settings.landingCrashMaxAngle;
  }
  racer.flyingUpper = climb;
  const bool above = position.y > p.y;
  if (above != inputState) reactionTime = Time::time() + AIRectionData::GetReactionTime(reactions);
  inputState = above;
}

void AIController::DrawDebugShapes() const {
  const CharacterBehaviour* racer = character.get();
  if (!racer) return;
  const Color blue(0, 0, 1, 1), red(1, 0, 0, 1), green(0, 1, 0, 1);
  DebugDraw::Line(Position(), GetNextInterestPoint(), racer->flyingUpper ? blue : red);
  if (line_) DebugDraw::Polyline(*line_, green);
}

}  // namespace updraft::game
