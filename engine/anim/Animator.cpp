/*
 * Plays a controller's state machine and writes the sampled clip values to transforms and float
 * properties. EnsureReady builds parameters and hooks when the controller changes, Bind turns clip
 * tracks into slots shared by the states, and Step moves time, tries transitions, runs hooks and
 * poses. Posing either writes at once (Apply) or records the step (Defer) and samples later, when
 * SyncPose or SyncPoseOf asks. Pending bits refer to the present slots and clips, so code that
 * replaces either writes them out first.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/anim/AnimatedProperty.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace updraft {

void Animator::Visit(FieldVisitor& v) {
  Field(v, "controller", controller);
  Field(v, "speed", speed);
  Field(v, "unscaledTime", unscaledTime);
  Field(v, "keepStateOnDisable", keepStateOnDisable);
}

void Animator::OnEnable() {
  gameObject().scene().GetOrAddSystem<AnimationSystem>().Add(this);
  // The first enable skips the rebind, so a Play call made before it keeps its state.
  if (wasDisabled_ && !keepStateOnDisable) Rebind();
}

void Animator::OnDisable() {
  SyncPose();  // a stopped animator leaves its last pose in place
  // Looks the system up without creating it, since there is nothing to leave if it does not exist.
  if (auto* sys = gameObject().scene().GetSystem<AnimationSystem>()) sys->Remove(this);
  wasDisabled_ = true;
}

void Animator::SetController(std::shared_ptr<AnimatorController> c) {
  // The name is copied out first because the next line moves the pointer away.
  std::string path = c ? c->name : std::string();
  controller.Set(std::move(c), std::move(path));
  EnsureReady();
}

// ---------------------------------------------------------------------------
// Set-up
// ---------------------------------------------------------------------------
void Animator::EnsureReady() {
  // Set-up is lazy: a controller assigned straight to the field is noticed here, by comparing
  // pointers, at the next step or parameter call.
  AnimatorController* c = controller.get();
  if (c == readyFor_) return;
  // Pending values are sampled from the old controller's clips, so they are written while
  // readyFor_ and held_ still refer to it.
  SyncPose();
  readyFor_ = c;
  // Shares ownership, so the raw readyFor_ pointer stays valid even if the field is given another
  // controller before the next call here.
  held_ = controller.shared();
  params_.clear();
  hooks_.clear();
  slots_.clear();
  trackSlots_.clear();
  slotTracks_.clear();
  bound_ = started_ = false;
  current_ = next_ = -1;
  quietState_ = -1;
  timedStates_.clear();
  atRest_.clear();
  if (!c) return;
  params_.resize(c->parameters.size());
  ResetParameters();
  // A state whose ways out all wait for conditions alone (no exit time)
  // can only leave once a parameter changes.
  timedStates_.assign(c->states.size(), 0);
  auto timed = [&](int t) { return c->transitions[static_cast<size_t>(t)].hasExitTime; };
  // A transition from any state can leave every state, so a single timed one marks them all.
  const bool anyTimed = std::any_of(c->anyStateTransitions.begin(), c->anyStateTransitions.end(), timed);
  for (size_t s = 0; s < c->states.size(); ++s)
    timedStates_[s] = anyTimed || std::any_of(c->states[s].transitions.begin(), c->states[s].transitions.end(), timed);
  hooks_.resize(c->states.size());
  for (size_t s = 0; s < c->states.size(); ++s)
    for (const auto& def : c->states[s].hooks) {
      // Hooks are created for this animator, so what they store is not shared with others using
      // the same controller. An unknown type is logged and left out.
      auto hook = AnimatorHooks::Create(def.type);
      if (!hook) {
        Warn("has a state hook of unknown type", def.type);
        continue;
      }
      JsonReader reader(def.fields, c->name + ": hook " + def.type);
      hook->Visit(reader);
      hooks_[s].push_back(std::move(hook));
    }
}

void Animator::ResetParameters() {
  const AnimatorController* c = readyFor_;
  if (!c) return;
  for (size_t i = 0; i < c->parameters.size(); ++i) {
    const auto& d = c->parameters[i];
    // Only Bool parameters take the authored bool; a trigger starts unset.
    params_[i] = Param{d.type, d.defaultFloat, d.defaultInt, d.type == AnimatorParameterType::Bool && d.defaultBool};
  }
  // A new version makes TryTransitions look at the conditions again.
  ++paramsVersion_;
}

void Animator::Bind() {
  // Pending bits are slot indices, so they must be written before the slots are cleared.
  SyncPose();
  bound_ = true;
  slots_.clear();
  trackSlots_.assign(readyFor_->states.size(), {});
  for (size_t s = 0; s < readyFor_->states.size(); ++s) {
    const auto& clip = readyFor_->states[s].clip;
    if (!clip) continue;
    auto& map = trackSlots_[s];
    // -1 marks a track that drives nothing. Tracks whose target or float property is not found
    // keep it, and sampling skips them.
    map.assign(clip->tracks.size(), -1);
    for (size_t k = 0; k < clip->tracks.size(); ++k) {
      const AnimationTrack& track = clip->tracks[k];
      Transform* target = track.path.empty() ? &transform() : transform().Find(track.path);
      if (!target) {
        Warn("has no object below it at", track.path);
        continue;
      }
      SlotKind kind = track.property == TrackProperty::LocalPosition   ? SlotKind::Position
                      : track.property == TrackProperty::LocalRotation ? SlotKind::Rotation
                      : track.property == TrackProperty::LocalScale    ? SlotKind::Scale
                                                                       : SlotKind::Float;
      // A slot is one property of one target, shared by the tracks of all states that drive it.
      // That sharing lets a fade pair the two states' values.
      int found = -1;
      for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].kind == kind && slots_[i].transform.get() == target && slots_[i].floatName == track.floatName)
          found = static_cast<int>(i);
      if (found < 0) {
        Slot slot{kind, Ref<Transform>(target), RefBase(), nullptr, track.floatName};
        if (kind == SlotKind::Float) {
          FloatBinding b = AnimatedProperties::Resolve(target->gameObject(), track.floatName);
          if (!b.value) {
            Warn("finds nothing that animates", track.floatName);
            continue;
          }
          // The float's address is good only while its owner lives, so the owner is kept beside it
          // and checked before each read or write.
          slot.floatOwner.Reset(b.owner);
          slot.floatValue = b.value;
        }
        found = static_cast<int>(slots_.size());
        slots_.push_back(std::move(slot));
      }
      map[k] = found;
    }
  }
  // The other way round, for writing one slot at a time: the last track of a
  // clip into a slot wins, as it does when a whole clip is sampled.
  slotTracks_.assign(readyFor_->states.size(), std::vector<int>(slots_.size(), -1));
  for (size_t s = 0; s < trackSlots_.size(); ++s)
    for (size_t k = 0; k < trackSlots_[s].size(); ++k)
      if (int si = trackSlots_[s][k]; si >= 0) slotTracks_[s][static_cast<size_t>(si)] = static_cast<int>(k);
  // Posing on demand keeps one bit a slot: a state's slots, the float ones.
  slotTargets_.clear();
  targetSlots_.clear();
  targetTable_.clear();
  stateSlots_.assign(readyFor_->states.size(), 0);
  atRest_.assign(readyFor_->states.size(), {});
  floatSlots_ = 0;
  pending_ = 0;
  // More slots than the masks can hold leave these tables empty, and Defer then writes every step
  // at once.
  if (slots_.size() > kMaxDeferred) return;
  for (size_t i = 0; i < slots_.size(); ++i) {
    const Slot& slot = slots_[i];
    // Float slots get a null entry, which keeps this list's indices equal to the slot indices.
    slotTargets_.push_back(slot.kind == SlotKind::Float ? nullptr : slot.transform.get());
    if (slot.kind == SlotKind::Float) floatSlots_ |= uint64_t{1} << i;
    if (const Transform* target = slotTargets_.back()) {
      // Gathers all slots of one transform in one mask: position in slot 0 and rotation in slot 3
      // give 1 + 8 = 9.
      auto same = std::find_if(targetSlots_.begin(), targetSlots_.end(), [&](const auto& e) { return e.first == target; });
      if (same == targetSlots_.end()) targetSlots_.emplace_back(target, uint64_t{1} << i);
      else same->second |= uint64_t{1} << i;
    }
    for (size_t s = 0; s < slotTracks_.size(); ++s)
      if (slotTracks_[s][i] >= 0) stateSlots_[s] |= uint64_t{1} << i;
  }
  // The same, hashed by target, for the walks up from a transform read.
  size_t size = 8;
  while (size < targetSlots_.size() * 2) size *= 2;
  // The size is a power of two and at least twice the number of targets: 5 targets give 16 entries
  // and a shift of 60. At least half the entries stay empty, which ends every search in SlotsOf.
  targetTable_.assign(size, {nullptr, 0});
  targetShift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
  for (const auto& [target, slots] : targetSlots_) {
    size_t h = TargetHash(target);
    while (targetTable_[h].first) h = (h + 1) & (size - 1);
    // A taken place moves the entry on to the next free one, wrapping at the end. SlotsOf has to
    // probe in the same order.
    targetTable_[h] = {target, slots};
  }
}

uint64_t Animator::SlotsOf(const Transform* t) const {
  if (targetTable_.empty()) return 0;
  const size_t mask = targetTable_.size() - 1;
  for (size_t h = TargetHash(t);; h = (h + 1) & mask) {
    const auto& [target, slots] = targetTable_[h];
    if (target == t) return slots;
    if (!target) return 0;
  }
}

// Starts playback over: the next step binds the tracks again and enters the default state.
// Parameters keep their values and no exit hooks run.
void Animator::Rebind() {
  EnsureReady();
  SyncPose();
  bound_ = false;
  started_ = false;
  current_ = next_ = -1;
}

void Animator::Warn(std::string_view what, std::string_view name) const {
  // The separator keeps the two parts apart, so different pairs cannot join into the same key.
  // Each pair is logged once per animator, as these calls may come every frame.
  std::string key = std::string(what) + "\x1f" + std::string(name);
  if (!warned_.insert(key).second) return;
  Log::Error("Animator on \"{}\" {} \"{}\"", gameObject().name, what, name);
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------
int Animator::ParamIndex(std::string_view name, AnimatorParameterType want, bool alsoTrigger) const {
  // Even the const queries may have to set up first, so that parameters work before the first
  // step.
  const_cast<Animator*>(this)->EnsureReady();
  if (!readyFor_) {
    Warn("has no controller; ignored parameter", name);
    return -1;
  }
  int i = readyFor_->FindParameter(name);
  if (i < 0) {
    Warn("has no parameter", name);
    return -1;
  }
  AnimatorParameterType t = params_[static_cast<size_t>(i)].type;
  // The bool calls also accept a trigger, since both keep their value in `b`; other mismatches are
  // logged and give -1.
  if (t != want && !(alsoTrigger && t == AnimatorParameterType::Trigger)) {
    Warn("uses a parameter of another type:", name);
    return -1;
  }
  return i;
}

bool Animator::HasParameter(std::string_view name) const {
  const_cast<Animator*>(this)->EnsureReady();
  return readyFor_ && readyFor_->FindParameter(name) >= 0;
}

// Parameter writes go through Change. A write that left paramsVersion_ as it was would be missed
// by a state that TryTransitions has marked quiet.
void Animator::SetBool(std::string_view name, bool value) {
  if (int i = ParamIndex(name, AnimatorParameterType::Bool, true); i >= 0) Change(params_[static_cast<size_t>(i)].b, value);
}
bool Animator::GetBool(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Bool, true);
  return i >= 0 && params_[static_cast<size_t>(i)].b;
}
void Animator::SetTrigger(std::string_view name) {
  if (int i = ParamIndex(name, AnimatorParameterType::Trigger); i >= 0) Change(params_[static_cast<size_t>(i)].b, true);
}
void Animator::ResetTrigger(std::string_view name) {
  if (int i = ParamIndex(name, AnimatorParameterType::Trigger); i >= 0) Change(params_[static_cast<size_t>(i)].b, false);
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int i = ParamIndex(name, AnimatorParameterType::Int); i >= 0) Change(params_[static_cast<size_t>(i)].i, value);
}
int Animator::GetInteger(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Int);
  return i >= 0 ? params_[static_cast<size_t>(i)].i : 0;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int i = ParamIndex(name, AnimatorParameterType::Float); i >= 0) Change(params_[static_cast<size_t>(i)].f, value);
}
float Animator::GetFloat(std::string_view name) const {
  int i = ParamIndex(name, AnimatorParameterType::Float);
  return i >= 0 ? params_[static_cast<size_t>(i)].f : 0.0f;
}

// ---------------------------------------------------------------------------
// States and transitions
// ---------------------------------------------------------------------------
float Animator::StateLength(int state) const {
  const auto& clip = readyFor_->states[static_cast<size_t>(state)].clip;
  return clip ? clip->length : 1.0f;  // a state without a clip lasts a second
}

AnimatorStateInfo Animator::InfoFor(int state, float time) const {
  AnimatorStateInfo info;
  if (!readyFor_ || state < 0) return info;
  const auto& def = readyFor_->states[static_cast<size_t>(state)];
  info.name = def.name;
  info.stateIndex = state;
  info.length = StateLength(state);
  // Not wrapped: 3 seconds into a 2 second loop gives 1.5. A state of no length counts as
  // finished.
  info.normalizedTime = info.length > 0.0f ? time / info.length : 1.0f;
  info.speed = def.speed;
  info.loop = def.clip && def.clip->loop;
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo() const {
  const_cast<Animator*>(this)->EnsureReady();
  if (!readyFor_ || readyFor_->states.empty()) return {};
  // Before the first step the default state is reported at time 0, although its enter hooks have
  // not run.
  if (!started_) return InfoFor(readyFor_->defaultState, 0.0f);
  return InfoFor(current_, currentTime_);
}

AnimatorStateInfo Animator::GetNextStateInfo() const {
  if (next_ < 0 || !readyFor_) return {};
  return InfoFor(next_, nextTime_);
}

void Animator::RunEnterHooks(int state) {
  if (state < 0 || static_cast<size_t>(state) >= hooks_.size() || hooks_[static_cast<size_t>(state)].empty()) return;
  // During a fade the entered state is still next_, with its own clock; after a cut EnterState has
  // already cleared next_.
  AnimatorStateInfo info = InfoFor(state, state == next_ ? nextTime_ : currentTime_);
  // Hooks may change parameters or even the state; walk by index.
  auto& list = hooks_[static_cast<size_t>(state)];
  for (size_t i = 0; i < list.size(); ++i) list[i]->OnStateEnter(*this, info, 0);
}

void Animator::RunExitHooks(int state) {
  if (state < 0 || static_cast<size_t>(state) >= hooks_.size() || hooks_[static_cast<size_t>(state)].empty()) return;
  AnimatorStateInfo info = InfoFor(state, 0.0f);
  auto& list = hooks_[static_cast<size_t>(state)];
  for (size_t i = 0; i < list.size(); ++i) list[i]->OnStateExit(*this, info, 0);
}

void Animator::EnterState(int state, float time) {
  current_ = state;
  currentTime_ = time;
  // Cleared before the hooks run, so they see a finished change and any fade under way is dropped.
  next_ = -1;
  RunEnterHooks(state);
}

bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  // All conditions must hold, and a transition with none passes.
  for (const auto& c : t.conditions) {
    const Param& p = params_[static_cast<size_t>(c.parameter)];
    float value = p.type == AnimatorParameterType::Float ? p.f : static_cast<float>(p.i);
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If: ok = p.b; break;
      case ConditionMode::IfNot: ok = !p.b; break;
      case ConditionMode::Greater: ok = value > c.threshold; break;
      case ConditionMode::Less: ok = value < c.threshold; break;
      // Equality compares the integer value with the threshold rounded to a whole number, so 2.5
      // matches 3.
      case ConditionMode::Equals: ok = p.i == static_cast<int>(std::lround(c.threshold)); break;
      case ConditionMode::NotEqual: ok = p.i != static_cast<int>(std::lround(c.threshold)); break;
    }
    if (!ok) return false;
  }
  return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t, float prevNorm, float norm) const {
  const auto& clip = readyFor_->states[static_cast<size_t>(current_)].clip;
  // A loop fires as the exit time is crossed, once a turn. With exit time 0.75, going from 1.70 to
  // 1.80 takes the floor from 0 to 1; going from 1.80 to 1.90 leaves it at 1.
  if (clip && clip->loop) return std::floor(prevNorm - t.exitTime) < std::floor(norm - t.exitTime);
  // Without a loop the test stays true past the exit time, so the transition can still wait for
  // its conditions.
  return norm >= t.exitTime;
}

bool Animator::TryTransitions(float prevNorm, float norm) {
  // Nothing has changed that the conditions read since they last all failed
  // in this state: they fail again.
  if (quietState_ == current_ && quietParams_ == paramsVersion_) return false;
  auto consider = [&](int index) {
    const AnimatorTransition& t = readyFor_->transitions[static_cast<size_t>(index)];
    // Keeps an any-state transition from restarting its own target each step while its conditions
    // hold.
    if (t.from < 0 && t.to == current_ && !t.canTransitionToSelf) return false;
    if (t.hasExitTime && !ExitTimeReached(t, prevNorm, norm)) return false;
    if (!ConditionsHold(t)) return false;
    StartTransition(t);
    return true;
  };
  // Any-state transitions come before the state's own, and within each list the first that passes
  // wins.
  for (int i : readyFor_->anyStateTransitions)
    if (consider(i)) return true;
  for (int i : readyFor_->states[static_cast<size_t>(current_)].transitions)
    if (consider(i)) return true;
  // With a timed transition the answer can change through time alone, so such a state is tested
  // every step.
  if (!timedStates_[static_cast<size_t>(current_)]) {
    quietState_ = current_;
    quietParams_ = paramsVersion_;
  }
  return false;
}

void Animator::StartTransition(const AnimatorTransition& t) {
  for (const auto& c : t.conditions) {
    Param& p = params_[static_cast<size_t>(c.parameter)];
    // Triggers are used up only here, once the transition is taken; a failed test leaves them set.
    if (p.type == AnimatorParameterType::Trigger) Change(p.b, false);  // a trigger fires one transition
  }
  // The offset is a share of the target's length: 0.5 of a 2 second clip starts at 1 second.
  float start = t.offset * StateLength(t.to);
  // Without a duration the old state exits before the new one enters. With a fade the new state
  // enters now and the old one exits when Step completes the fade.
  if (t.duration <= 0.0f) {
    int old = current_;
    RunExitHooks(old);
    EnterState(t.to, start);
    return;
  }
  next_ = t.to;
  nextTime_ = start;
  fadeDuration_ = t.duration;
  fadeElapsed_ = 0.0f;
  RunEnterHooks(next_);
}

void Animator::Play(std::string_view state, float normalizedTime) {
  EnsureReady();
  int s = readyFor_ ? readyFor_->FindState(state) : -1;
  if (s < 0) {
    Warn("has no state", state);
    return;
  }
  if (started_) {
    // Both sides of a running fade have been entered, so both get their exit hooks.
    if (next_ >= 0) RunExitHooks(next_);
    RunExitHooks(current_);
  }
  started_ = true;
  EnterState(s, normalizedTime * StateLength(s));
}

void Animator::CrossFade(std::string_view state, float duration) {
  EnsureReady();
  int s = readyFor_ ? readyFor_->FindState(state) : -1;
  if (s < 0) {
    Warn("has no state", state);
    return;
  }
  // Before the first state there is nothing to fade from.
  if (!started_ || duration <= 0.0f) {
    Play(state, 0.0f);
    return;
  }
  if (next_ >= 0) {  // fading already: the target so far becomes the source
    // Fading from A to B and now asked for C: A exits, B becomes the source without a second
    // enter, and the weight starts again at 0.
    RunExitHooks(current_);
    current_ = next_;
    currentTime_ = nextTime_;
  }
  next_ = s;
  nextTime_ = 0.0f;
  fadeDuration_ = duration;
  fadeElapsed_ = 0.0f;
  RunEnterHooks(s);
}

// ---------------------------------------------------------------------------
// The step
// ---------------------------------------------------------------------------
void Animator::Step(float dt) {
  EnsureReady();
  if (!readyFor_ || readyFor_->states.empty()) return;
  // Binding waits for the first step after set-up or Rebind, so the objects below may be created
  // in between.
  if (!bound_) Bind();
  if (!started_) {
    started_ = true;
    EnterState(readyFor_->defaultState, 0.0f);
  }
  // The animator's speed scales clocks and fade alike; a state's speed scales just its own clock.
  // With speed 2, a 0.1 second step moves a fade by 0.2.
  dt *= speed;
  if (next_ >= 0) {
    currentTime_ += dt * readyFor_->states[static_cast<size_t>(current_)].speed;
    nextTime_ += dt * readyFor_->states[static_cast<size_t>(next_)].speed;
    fadeElapsed_ += dt;
    if (fadeElapsed_ >= fadeDuration_) {
      int old = current_;
      // The new state is in place before the exit hooks run, so a hook that asks for the current
      // state or starts another works from the new one.
      current_ = next_;
      currentTime_ = nextTime_;
      next_ = -1;
      RunExitHooks(old);
    }
  } else {
    float len = StateLength(current_);
    auto norm = [len](float t) { return len > 0.0f ? t / len : 1.0f; };
    // The position before the move is kept because a looping exit time is detected by being
    // crossed. Transitions are tried only outside a fade.
    float prev = norm(currentTime_);
    currentTime_ += dt * readyFor_->states[static_cast<size_t>(current_)].speed;
    TryTransitions(prev, norm(currentTime_));
  }
  // Read after the transitions, so a state entered by a cut in this step gets its update too.
  // During a fade only the source state is updated.
  if (current_ >= 0 && static_cast<size_t>(current_) < hooks_.size() && !hooks_[static_cast<size_t>(current_)].empty()) {
    AnimatorStateInfo info = InfoFor(current_, currentTime_);
    auto& list = hooks_[static_cast<size_t>(current_)];
    for (size_t i = 0; i < list.size(); ++i) list[i]->OnStateUpdate(*this, info, 0);
  }
  if (poseOnDemand_) Defer();
  else Apply();
}

void Animator::SampleInto(int state, float time, uint8_t which) {
  if (state < 0) return;
  const auto& clip = readyFor_->states[static_cast<size_t>(state)].clip;
  if (!clip) return;
  const auto& map = trackSlots_[static_cast<size_t>(state)];
  float local = clip->LocalTime(time);
  for (size_t k = 0; k < clip->tracks.size(); ++k) {
    int si = map[k];
    if (si < 0) continue;
    Slot& s = slots_[static_cast<size_t>(si)];
    Vec4 v = clip->tracks[k].Sample(local);
    // Bit 1 marks a value from the source state and bit 2 one from the target. A later track into
    // the same slot overwrites an earlier one.
    if (which == 1) s.a = v;
    else s.b = v;
    s.has |= which;
  }
}

Vec4 Animator::ReadCurrent(const Slot& s) const {
  Transform* t = s.transform.get();
  switch (s.kind) {
    case SlotKind::Position: return t ? Vec4(t->localPosition(), 0.0f) : Vec4(0.0f);
    case SlotKind::Rotation: return t ? QuatToVec4(t->localRotation()) : Vec4(0, 0, 0, 1);
    case SlotKind::Scale: return t ? Vec4(t->localScale(), 0.0f) : Vec4(1.0f);
    case SlotKind::Float: return s.floatOwner.object() ? Vec4(*s.floatValue, 0, 0, 0) : Vec4(0.0f);
  }
  return Vec4(0.0f);
}

float Animator::BlendWeight() const {
  if (next_ < 0) return 0.0f;
  // 0.05 seconds into a 0.2 second fade gives 0.25.
  return fadeDuration_ > 0.0f ? std::clamp(fadeElapsed_ / fadeDuration_, 0.0f, 1.0f) : 1.0f;
}

Vec4 Animator::Blend(SlotKind kind, const Vec4& a, const Vec4& b, float w) {
  // Outside a fade the sampled value passes through without rounding from a blend.
  if (w <= 0.0f) return a;
  if (kind == SlotKind::Rotation) return QuatToVec4(glm::slerp(Vec4ToQuat(a), Vec4ToQuat(b), w));
  return a + (b - a) * w;
}

void Animator::Write(Slot& s, const Vec4& v) {
  if (s.kind == SlotKind::Float) {
    if (s.floatOwner.object()) *s.floatValue = v.x;
    return;
  }
  Transform* t = s.transform.get();
  if (!t) return;
  switch (s.kind) {
    case SlotKind::Position:
      // Setters are called only for a changed value, so a resting pose does not touch its
      // transforms every step.
      if (Vec3(v) != t->localPosition()) t->SetLocalPosition(Vec3(v));
      break;
    case SlotKind::Rotation: {
      // Normalised before the comparison, since this is the value the setter would be given.
      Quat q = glm::normalize(Vec4ToQuat(v));
      if (q != t->localRotation()) t->SetLocalRotation(q);
      break;
    }
    case SlotKind::Scale:
      if (Vec3(v) != t->localScale()) t->SetLocalScale(Vec3(v));
      break;
    case SlotKind::Float: break;
  }
}

void Animator::Apply() {
  // The shortcut covers one state alone; a fade needs both samples and the weight.
  if (next_ < 0 && ApplyAtRest()) return;
  const float w = BlendWeight();
  SampleInto(current_, currentTime_, 1);
  if (next_ >= 0) SampleInto(next_, nextTime_, 2);
  for (Slot& s : slots_) {
    if (!s.has) continue;
    // A slot only the target drives blends from what the object holds, which is the last step's
    // result: from 0 towards 10, weights 0.25 and 0.5 give 2.5 and then 6.25. A slot only the
    // source drives keeps its sampled value through the fade.
    Vec4 a = (s.has & 1) ? s.a : ReadCurrent(s);
    Vec4 b = (s.has & 2) ? s.b : a;
    s.has = 0;
    Write(s, Blend(s.kind, a, b, w));
  }
}

// A state whose clip is at rest (every track a single key, no length, or
// played to its end without looping) samples the same values at any later
// time: they are sampled once and written again each step, as Apply would.
bool Animator::ApplyAtRest() {
  const size_t state = static_cast<size_t>(current_);
  if (current_ < 0 || state >= atRest_.size()) return false;
  AtRest& rest = atRest_[state];
  if (rest.kind == AtRest::Kind::Unknown) {
    const auto& clip = readyFor_->states[state].clip;
    bool single = clip != nullptr;
    if (clip)
      for (const AnimationTrack& t : clip->tracks) single = single && t.keys.size() <= 1;
    // Single keys or no length rest at any time, a loop with moving tracks does not rest, and
    // other clips rest from their end on. The kind and the values are kept until the next Bind, so
    // clip edits after that are not picked up.
    rest.kind = !clip ? AtRest::Kind::Never
                : single || clip->length <= 0.0f ? AtRest::Kind::Always
                : clip->loop                     ? AtRest::Kind::Never
                                                 : AtRest::Kind::AtEnd;
  }
  if (rest.kind == AtRest::Kind::Never) return false;
  const AnimationClip& clip = *readyFor_->states[state].clip;
  // If the time runs back below the end, normal sampling takes over and the stored end values stay
  // valid for later.
  if (rest.kind == AtRest::Kind::AtEnd && !(currentTime_ >= clip.length)) return false;
  if (!rest.known) {
    // The values Apply samples, the last track into a slot winning.
    const float local = clip.LocalTime(currentTime_);
    rest.values.clear();
    const auto& map = trackSlots_[state];
    for (size_t k = 0; k < clip.tracks.size(); ++k) {
      const int si = map[k];
      if (si < 0) continue;
      const Vec4 v = clip.tracks[k].Sample(local);
      auto same = std::find_if(rest.values.begin(), rest.values.end(), [&](const auto& e) { return e.first == si; });
      if (same != rest.values.end()) same->second = v;
      else rest.values.emplace_back(si, v);
    }
    // Slot order makes these writes follow the same sequence as the loop in Apply.
    std::sort(rest.values.begin(), rest.values.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    rest.known = true;
  }
  for (const auto& [si, v] : rest.values) Write(slots_[static_cast<size_t>(si)], v);
  return true;
}

// ---------------------------------------------------------------------------
// Posing on demand
// ---------------------------------------------------------------------------
std::vector<Animator*>& Animator::Posing() {
  // One list for all animators, without a lock, so stepping and on-demand reads belong on one
  // thread. An animator is listed while it has pending values.
  static std::vector<Animator*> posing;
  return posing;
}

namespace {
// One bit for each posing animator's transform, so that a walk up from a
// transform skips, at a glance, the levels no posing animator sits at.
uint64_t g_posingRoots = 0;
uint64_t RootBit(const Transform* t) {
  // The multiplication spreads the address and the top six bits pick a bit from 0 to 63. Two
  // transforms may share a bit, so a set bit means only "perhaps".
  return uint64_t{1} << ((reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> 58);
}
}  // namespace

void Animator::PosingChanged() {
  // Rebuilt from the whole list, because a bit shared by two roots cannot be cleared when just one
  // of them leaves.
  g_posingRoots = 0;
  for (const Animator* a : Posing()) g_posingRoots |= RootBit(a->root_);
}

Animator::~Animator() { ForgetPending(); }

// Drops the pending values without writing them, and takes the animator off the shared list so
// that no dangling pointer stays there.
void Animator::ForgetPending() {
  if (pending_ == 0) return;
  pending_ = 0;
  std::erase(Posing(), this);
  PosingChanged();
}

void Animator::SetPoseOnDemand(bool on) {
  if (on == poseOnDemand_) return;
  // Later steps will write directly, so what is still pending has to land first.
  if (!on) SyncPose();
  poseOnDemand_ = on;
}

void Animator::Defer() {
  if (current_ < 0 || static_cast<size_t>(current_) >= stateSlots_.size() || slots_.size() > kMaxDeferred) {
    SyncPose();
    Apply();
    return;
  }
  const uint64_t now = stateSlots_[static_cast<size_t>(current_)];
  const uint64_t next = next_ >= 0 ? stateSlots_[static_cast<size_t>(next_)] : 0;
  // A value blended from what the transform holds (a slot of the next state
  // only), or a float property (read by whoever owns it), is written at once:
  // the whole step is, as it always was.
  if ((next & ~now) != 0 || ((now | next) & floatSlots_) != 0) {
    SyncPose();
    Apply();
    return;
  }
  // A value this step leaves alone keeps the older pose's: write it first.
  if ((pending_ & ~now) != 0) SyncPose();
  // Records states, times and weight, not values. If nobody reads the transforms before the next
  // step, this pose is replaced and never sampled.
  pendingPose_ = Pose{current_, currentTime_, next_, nextTime_, BlendWeight()};
  // No pending bits means the animator is not on the list, so it is added once. The root is stored
  // because SyncPoseOf compares it with the transforms it walks past.
  if (now != 0 && pending_ == 0) {
    root_ = &transform();
    Posing().push_back(this);
    PosingChanged();
  }
  pending_ = now;
}

// Samples and writes one pending slot from the recorded pose. A pending bit is set only for slots
// the recorded current state drives, so its clip and track exist here.
void Animator::WritePending(size_t i) {
  const Pose& p = pendingPose_;
  const auto& states = readyFor_->states;
  const AnimationClip& clip = *states[static_cast<size_t>(p.current)].clip;
  const int k = slotTracks_[static_cast<size_t>(p.current)][i];
  Vec4 a = clip.tracks[static_cast<size_t>(k)].Sample(clip.LocalTime(p.currentTime));
  // A slot the next state does not drive keeps the current state's value, as in Apply.
  Vec4 b = a;
  if (p.next >= 0)
    if (int kn = slotTracks_[static_cast<size_t>(p.next)][i]; kn >= 0) {
      const AnimationClip& nextClip = *states[static_cast<size_t>(p.next)].clip;
      b = nextClip.tracks[static_cast<size_t>(kn)].Sample(nextClip.LocalTime(p.nextTime));
    }
  // Cleared before the write, so a sync reached from within it finds this slot done and does not
  // start over.
  pending_ &= ~(uint64_t{1} << i);
  Write(slots_[i], Blend(slots_[i].kind, a, b, p.weight));
}

void Animator::SyncPose() {
  if (pending_ == 0) return;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (pending_ & (uint64_t{1} << i)) WritePending(i);
  std::erase(Posing(), this);
  PosingChanged();
}

// Brings one transform and those above it up to date, leaving the rest of each animator's pose
// pending.
void Animator::SyncPoseOf(const Transform& t) {
  std::vector<Animator*>& posing = Posing();
  if (posing.empty()) return;
  // Walks up from t once; an animator met on the way writes its pending
  // values of the transforms walked so far, its own included (what it
  // drives sits at or below it).
  const Transform* walked[kSyncDepth];
  size_t depth = 0;
  bool emptied = false;
  for (const Transform* at = &t; at; at = at->parent()) {
    if (depth < kSyncDepth) walked[depth] = at;
    ++depth;
    // A clear bit proves that no posing animator sits here; a set one may be a shared bit, so
    // root_ is compared below.
    if ((g_posingRoots & RootBit(at)) == 0) continue;
    for (Animator* a : posing) {
      if (a->root_ != at || a->pending_ == 0) continue;
      uint64_t decides = 0;
      // While the walk fits the array, each transform on it is looked up by hash. A deeper one
      // tests the animator's targets against t instead.
      if (depth <= kSyncDepth) {
        for (size_t d = 0; d < depth; ++d) decides |= a->SlotsOf(walked[d]);
      } else {
        for (const auto& [target, slots] : a->targetSlots_)
          if (t.IsChildOf(target)) decides |= slots;
      }
      // Takes the set bits from the lowest up; `left & (left - 1)` removes the one just handled,
      // as 1010 becomes 1000.
      for (uint64_t left = decides & a->pending_; left != 0; left &= left - 1)
        a->WritePending(static_cast<size_t>(std::countr_zero(left)));
      emptied |= a->pending_ == 0;
    }
  }
  if (emptied) {
    // Finished animators leave after the walk, because the loop above is still going through this
    // list.
    std::erase_if(posing, [](const Animator* a) { return a->pending_ == 0; });
    PosingChanged();
  }
}

}  // namespace updraft
