#pragma once
// Something on a racing line that any racer takes by flying into its
// trigger: the first racer to touch it collects it, later contacts do
// nothing until the object is enabled again. Coins and boost rings derive
// from it.
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace updraft {
class ParticleSystem;
}

namespace updraft::game {

class CharacterBehaviour;

class CollectableBehaviour : public Component {
 public:
  // A collider must carry one of these tags to collect.
  static std::vector<std::string> characterTags;

  bool hasCollected = false;

  virtual void Initialize() {}
  virtual void CharacterCollect(CharacterBehaviour& character) {}
  // Removes the collectable.
  virtual void Disable();

  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;

 protected:
  // Shows a collection effect and, after its cycle has played, calls
  // DisableVfx to hide it again.
  void ShowEffect(ParticleSystem* particle);
  virtual void DisableVfx() {}
};

// The racer a collider belongs to: on the collider's object or its nearest
// ancestor; null when none.
CharacterBehaviour* FindCharacter(Collider& collider);

}  // namespace updraft::game
