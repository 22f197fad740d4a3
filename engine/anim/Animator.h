#pragma once
// The animation state machine of one object. It plays the states of its
// controller asset, follows the transitions whose conditions hold, runs the
// hooks of every state it enters, samples the state clips (cross-fading
// during a transition) and writes the result into the transforms below its
// object and into animated properties. It evaluates after every Update
// (AnimationSystem), also headless.
//
// A state whose transitions wait on conditions alone (no exit time) is not
// asked again while no parameter changes value: they would fail again. A
// clip at rest (single keys, no length, or played to its end) is sampled
// once and its values written again each step.
//
// Disabling the component stops it where it is; enabling it again starts over
// from the default state with default parameters unless keepStateOnDisable.
//
// Posing on demand (SetPoseOnDemand): the state machine and its clocks still
// move every step, but the sampled pose is only written when something asks
// for a transform the animator drives (SyncPoseOf), when the animator stops,
// or when a step blends from the pose the transforms have (a state fading in
// over bones the one before it leaves alone): the transforms then hold just
// what every-step posing would have left in them. Whoever reads or writes
// those transforms (constraints, the racer's hips) asks SyncPoseOf first.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorHook.h"
#include "engine/anim/TypedAssetRef.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace updraft {

class Animator : public Component {
  UPDRAFT_COMPONENT(Animator)
 public:
  TypedAssetRef<AnimatorController> controller;
  float speed = 1.0f;
  bool unscaledTime = false;  // runs on real time (menus while the game is slowed)
  bool keepStateOnDisable = false;

  void Visit(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;

  void SetController(std::shared_ptr<AnimatorController> c);
  bool HasController() const { return controller.get() != nullptr; }

  // Parameters. Unknown names and wrong types are logged once per name and
  // otherwise ignored; getters then answer false / 0.
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  AnimatorStateInfo GetCurrentStateInfo() const;
  AnimatorStateInfo GetNextStateInfo() const;  // stateIndex -1 outside a transition
  bool IsInTransition() const { return next_ >= 0; }

  // Jumps to a state (hooks run); CrossFade blends into it over `duration` seconds.
  void Play(std::string_view state, float normalizedTime = 0.0f);
  void CrossFade(std::string_view state, float duration);

  // One evaluation step of `dt` seconds (before speed). The animation system
  // calls it every frame; tests and tools may call it directly.
  void Step(float dt);
  // Back to the default state with default parameters; looks up the animated
  // transforms again (after the hierarchy below changed).
  void Rebind();

  // See "Posing on demand" above. Switching it off writes the pose pending.
  void SetPoseOnDemand(bool on);
  bool poseOnDemand() const { return poseOnDemand_; }
  // Writes every pending value of this animator's transforms.
  void SyncPose();
  // Writes, for every animator posing on demand, the pending values that
  // decide where `t` is: those of t itself and of the transforms above it.
  static void SyncPoseOf(const Transform& t);
  ~Animator() override;

 private:
  struct Param {
    AnimatorParameterType type;
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  enum class SlotKind { Position, Rotation, Scale, Float };
  struct Slot {
    SlotKind kind;
    Ref<Transform> transform;
    RefBase floatOwner;
    float* floatValue = nullptr;
    std::string floatName;
    Vec4 a{0.0f}, b{0.0f};
    uint8_t has = 0;  // 1: from the current state, 2: from the next state
  };

  void EnsureReady();
  void ResetParameters();
  void Bind();
  int ParamIndex(std::string_view name, AnimatorParameterType want, bool alsoTrigger = false) const;
  void Warn(std::string_view what, std::string_view name) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  bool ExitTimeReached(const AnimatorTransition& t, float prevNorm, float norm) const;
  bool TryTransitions(float prevNorm, float norm);
  void StartTransition(const AnimatorTransition& t);
  void EnterState(int state, float time);
  void RunEnterHooks(int state);
  void RunExitHooks(int state);
  float StateLength(int state) const;
  AnimatorStateInfo InfoFor(int state, float time) const;
  void SampleInto(int state, float time, uint8_t which);
  // Sets a parameter, counting the changes the transitions could see.
  template <class T>
  void Change(T& param, T value) {
    if (param != value) ++paramsVersion_;
    param = value;
  }
  Vec4 ReadCurrent(const Slot& s) const;
  void Apply();
  bool ApplyAtRest();  // false: not at rest, nothing written
  // Where a step leaves the pose: the states and times sampled, the blend weight.
  struct Pose {
    int current = -1;
    float currentTime = 0.0f;
    int next = -1;
    float nextTime = 0.0f;
    float weight = 0.0f;
  };
  float BlendWeight() const;
  static Vec4 Blend(SlotKind kind, const Vec4& a, const Vec4& b, float w);
  static void Write(Slot& s, const Vec4& v);
  // Remembers this step's pose instead of writing it, when it can.
  void Defer();
  void WritePending(size_t slot);
  void ForgetPending();
  static std::vector<Animator*>& Posing();  // animators with values pending
  static void PosingChanged();

  std::vector<Param> params_;
  std::vector<std::vector<std::unique_ptr<AnimatorStateHook>>> hooks_;
  std::vector<Slot> slots_;
  std::vector<std::vector<int>> trackSlots_;  // per state, per clip track: slot or -1
  std::vector<std::vector<int>> slotTracks_;  // per state, per slot: the track sampled into it or -1
  bool poseOnDemand_ = false;
  Pose pendingPose_;
  uint64_t pending_ = 0;  // a bit a slot: its value is pendingPose_'s, not written yet
  std::vector<uint64_t> stateSlots_;  // per state, the slots its clip samples
  uint64_t floatSlots_ = 0;
  static constexpr size_t kMaxDeferred = 64;  // more slots than this are posed every step
  const Transform* root_ = nullptr;  // this animator's transform, while values are pending
  // Per slot, the transform it poses as bound (compared, never followed:
  // one destroyed since only makes a value be written early, to nothing).
  std::vector<const Transform*> slotTargets_;
  std::vector<std::pair<const Transform*, uint64_t>> targetSlots_;  // each target once, with its slots
  // targetSlots_ as an open-addressed table (a power of two, at most half full).
  std::vector<std::pair<const Transform*, uint64_t>> targetTable_;
  unsigned targetShift_ = 64;
  size_t TargetHash(const Transform* t) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(t) >> 4) * 0x9E3779B97F4A7C15ull >> targetShift_);
  }
  uint64_t SlotsOf(const Transform* t) const;  // the slots posing t
  static constexpr size_t kSyncDepth = 32;
  const AnimatorController* readyFor_ = nullptr;
  std::shared_ptr<AnimatorController> held_;  // keeps readyFor_ alive
  bool bound_ = false;
  bool started_ = false;
  bool wasDisabled_ = false;
  int current_ = -1;
  float currentTime_ = 0.0f;
  int next_ = -1;
  float nextTime_ = 0.0f;
  float fadeDuration_ = 0.0f;
  float fadeElapsed_ = 0.0f;
  mutable std::unordered_set<std::string> warned_;
  // The transitions out of quietState_ all failed at paramsVersion_ ==
  // quietParams_ and wait for no exit time: until a parameter changes they
  // fail again. Per state: whether any transition it may take has one.
  uint64_t paramsVersion_ = 0;
  uint64_t quietParams_ = 0;
  int quietState_ = -1;
  std::vector<uint8_t> timedStates_;
  // Per state, whether its clip comes to rest and the values it rests at.
  struct AtRest {
    enum class Kind : uint8_t { Unknown, Never, Always, AtEnd } kind = Kind::Unknown;
    bool known = false;
    std::vector<std::pair<int, Vec4>> values;  // slot, value, by slot
  };
  std::vector<AtRest> atRest_;
};

}  // namespace updraft
