#pragma once
namespace updraft::game {
// Registers the developer aids' scene components.
void RegisterDevtoolsComponents();
}  // namespace updraft::game
