/*
 * Runs a bird through waiting, chasing and striking. Initialize shows the idle bird, and
 * TouchTarget stores the racer and switches to the chasing one. From then on Update shrinks the
 * stored offset until ApplyEffect ends the bird's life.
 */
#include "game/level/BirdBehaviour.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/camera/CameraDirt.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/level/LevelManager.h"

namespace updraft::game {

void BirdBehaviour::Visit(FieldVisitor& v) {
  ObstacleBehaviour::Visit(v);
  Field(v, "idleBird", idleBird);
  Field(v, "followBird", followBird);
  Field(v, "trigger", trigger);
  Field(v, "speed", speed);
  Field(v, "effectDistance", effectDistance);
}

void BirdBehaviour::Initialize() {
  ObstacleBehaviour::Initialize();
  SetBehaviour(false);
}

void BirdBehaviour::SetBehaviour(bool state) {
  if (GameObject* idle = idleBird.get()) idle->SetActive(!state);
  if (GameObject* follow = followBird.get()) follow->SetActive(state);
  if (Collider* t = trigger.get()) t->gameObject().SetActive(!state);
}

void BirdBehaviour::TouchTarget(CharacterBehaviour& character) {
  target = &character;
  // Keeping the current gap lets the chase start where the bird already is, without a jump.
  offset = transform().position() - character.transform().position();
  SetBehaviour(true);
}

void BirdBehaviour::Update() {
  CharacterBehaviour* racer = target.get();
  if (!racer) return;  // waiting, or its racer is gone
  // At speed 3 and a 0.02 s frame t is 0.06, so 94% of the gap remains. The clamp stops a long
  // frame from carrying the bird past the racer.
  const float t = std::clamp(speed * Time::deltaTime(), 0.0f, 1.0f);
  offset *= 1.0f - t;
  transform().SetPosition(racer->transform().position() + offset);
  // A zero offset has no direction, and normalizing it would give NaN.
  const Vec3 forward = glm::length(offset) <= 0.00001f ? Vec3(0.0f) : -glm::normalize(offset);
  transform().SetRotation(math::LookRotation(forward, Vec3(0, 1, 0)));
  if (glm::length(offset) < effectDistance) ApplyEffect();
}

void BirdBehaviour::ApplyEffect() {
  if (IsUserEffect()) CameraDirt::ApplyEffect(LevelManager::Settings().obstacleSettings.birdEffectTime);
  Destroy();
}

}  // namespace updraft::game
