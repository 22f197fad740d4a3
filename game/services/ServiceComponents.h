#pragma once
namespace updraft::game {
// Registers the scene components of the device services, offline earnings
// and the developer aids.
void RegisterServiceComponents();
}  // namespace updraft::game
