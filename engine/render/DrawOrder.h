#pragma once
// The order opaque draws reach the rasteriser in. It changes no pixel (the
// depth test decides what shows) but it decides how many pixels are shaded
// only to be painted over: a software rasteriser rejects a pixel that fails
// the depth test before shading it, so what hides things should come first.
#include "engine/render/Mesh.h"

namespace updraft::draw_order {

// A level sheet: a world box with no height, i.e. a flat face lying level
// (the ground's tiles, water, markings on the ground). Seen from above it
// hides nothing that stands on it, and most of what is in view stands on
// it, so it is drawn after the rest of its group: the pixels those things
// cover on it then fail the depth test unshaded.
bool IsLevelSheet(const Bounds& world);

// Where a level sheet goes among the sheets, nearest first: its height from
// the eye's. Every line of sight meets level sheets in that order, so tiles
// lying on a wider sheet below them go before it and hide it; the distance
// to a sheet's middle would not do (a wide sheet's middle can lie behind the
// eye while the sheet stretches out under everything in view).
float SheetOrder(const Bounds& sheet, Vec3 eye);

}  // namespace updraft::draw_order
