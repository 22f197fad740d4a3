#pragma once
// State hooks that pick a random variant each time their state is entered:
// an integer 0 .. maxCount-1, or the same spread evenly over [0, 1] as a
// float, written to the parameter animationKey. The game-over poses use them
// to vary the victory and celebration moves.
#include <string>

#include "engine/anim/AnimatorHook.h"

namespace updraft::game {

// What both hooks author: how many variants there are, and the parameter
// the drawn one is written to.
class AnimatorDraft : public AnimatorStateHook {
 public:
  int32_t maxCount = 0;
  std::string animationKey;
  void Visit(FieldVisitor& v) override;

 protected:
  // The drawn variant, or -1 when there is nothing to pick from.
  int32_t Draw() const;
};

class AnimatorDraftInt : public AnimatorDraft {
  UPDRAFT_STATE_HOOK(AnimatorDraftInt)
 public:
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) override;
};

class AnimatorDraftFloat : public AnimatorDraft {
  UPDRAFT_STATE_HOOK(AnimatorDraftFloat)
 public:
  void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) override;
};

// Registers both hooks with the animation module.
void RegisterAnimatorDrafts();

}  // namespace updraft::game
