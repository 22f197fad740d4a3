#pragma once
// Registers every render component type by its scene-file name.
namespace updraft {
void RegisterRenderComponents();
}
