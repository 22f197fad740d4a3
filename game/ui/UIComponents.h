#pragma once

namespace updraft::game {

// Registers the screens and their parts by their scene-file names.
void RegisterScreenComponents();

}  // namespace updraft::game
