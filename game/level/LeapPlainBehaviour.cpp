/*
 * Ties the plain's mesh list to its "meshs" field name.
 */
#include "game/level/LeapPlainBehaviour.h"

#include "engine/io/Fields.h"

namespace updraft::game {

void LeapPlainBehaviour::Visit(FieldVisitor& v) { Field(v, "meshs", meshs); }

}  // namespace updraft::game
