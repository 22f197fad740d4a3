#include "game/characters/GliderBehaviour.h"

#include "engine/core/Transform.h"

namespace updraft::game {

void GliderBehaviour::Initialize() {}

void GliderBehaviour::Detach(Vec3) { transform().SetParent(nullptr, true); }

void GliderBehaviour::UpdateSpeed(float) {}

}  // namespace updraft::game
