#include "game/characters/CrownBehaviour.h"

#include "engine/core/Log.h"
#include "engine/io/Fields.h"
#include "game/characters/CharacterBehaviour.h"

namespace updraft::game {

void CrownBehaviour::Visit(FieldVisitor& v) { Field(v, "character", character); }

void CrownBehaviour::SetActive(bool state) {
  if (state == enabled()) return;
  SetEnabled(state);
  if (auto* wearer = character.get(); wearer && wearer->lineIndex == 0)
    Log::Info("Set Crown => {}", state ? "True" : "False");
}

}  // namespace updraft::game
