/*
 * Each late update eases this object toward the user's racer plus an offset, then turns it to face
 * a point ahead; with no racer it stays put.
 */
#include "game/core/PlainFollowView.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/io/Fields.h"
#include "game/characters/CharacterBehaviour.h"
#include "game/core/GameplayManager.h"

namespace updraft::game {

void PlainFollowView::Visit(FieldVisitor& v) {
  Field(v, "offset", offset);
  Field(v, "lookAhead", lookAhead);
  Field(v, "rate", rate);
}

void PlainFollowView::LateUpdate() {
  auto user = GameplayManager::UserPlayer();
  CharacterBehaviour* racer = user ? user->character.get() : nullptr;
  if (!racer) return;
  Transform& t = transform();
  const Vec3 target = racer->transform().position();
  // Share of the remaining gap closed this frame: a rate of 4 over 0.02 s closes 0.08 of it.
  const float k = rate * Time::deltaTime();
  t.SetPosition(math::Lerp(t.position(), target + offset, k));
  const Vec3 focus = target + Vec3(lookAhead, 0.0f, 0.0f);
  t.SetRotation(math::LookRotation(focus - t.position()));
}

}  // namespace updraft::game
