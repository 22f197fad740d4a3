#pragma once
namespace updraft::game {
// Registers the scene components of the device services and offline
// earnings.
void RegisterServiceComponents();
}  // namespace updraft::game
