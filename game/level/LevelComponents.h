#pragma once

namespace updraft::game {

// Registers the level world's component types by their scene-file names.
void RegisterLevelComponents();

}  // namespace updraft::game
