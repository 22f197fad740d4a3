/*
 * Sums each tick's steps into double totals and publishes them as floats.
 */
#include "engine/core/Time.h"

#include "engine/core/StaticState.h"

namespace updraft {

double Time::timeAccum_ = 0;
double Time::realAccum_ = 0;
float Time::time_ = 0, Time::deltaTime_ = 0, Time::realTime_ = 0, Time::realDelta_ = 0, Time::timeScale_ = 1;
int Time::targetFrameRate_ = -1;
int64_t Time::frameCount_ = 0, Time::tickCount_ = 0;

namespace {
StaticReset reset_([] { Time::Reset(); });
}

void Time::BeginTick(float realStep) {
  // At scale 0.5 a tick adds 1/120 s of game time, whatever realStep is.
  deltaTime_ = kTickSeconds * timeScale_;
  // A float total would round away more of each step as it grew.
  timeAccum_ += deltaTime_;
  time_ = static_cast<float>(timeAccum_);
  realDelta_ = realStep;
  realAccum_ += realStep;
  realTime_ = static_cast<float>(realAccum_);
  ++tickCount_;
}

// Sets the totals only; the steps, time scale and counts keep their values.
void Time::StartAt(const Stamp& at) {
  timeAccum_ = at.game;
  realAccum_ = at.real;
  time_ = static_cast<float>(timeAccum_);
  realTime_ = static_cast<float>(realAccum_);
}

void Time::Reset() {
  timeAccum_ = realAccum_ = 0;
  time_ = deltaTime_ = realTime_ = realDelta_ = 0;
  timeScale_ = 1;
  targetFrameRate_ = -1;
  frameCount_ = tickCount_ = 0;
}

}  // namespace updraft
