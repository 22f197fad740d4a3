#pragma once
// Built-in meshes, named as scene files name them ("Meshes/Cube"):
//   Cube      1 x 1 x 1, centred
//   Sphere    diameter 1, centred
//   Cylinder  radius 0.5, height 2 along y, centred
//   Cone      base radius 0.5 at y = -0.5, tip at y = 0.5
//   Capsule   radius 0.5, height 2 along y, centred
//   Plane     10 x 10 in x/z, facing +y
//   Quad      1 x 1 in x/y, facing -z (towards a camera looking along +z)
//   Torus     ring radius 0.5, tube radius 0.15, in x/z
//   Wedge     1 x 1 x 1 ramp rising from y = -0.5 at z = -0.5 to y = 0.5 at z = 0.5
// Every primitive is shared: one mesh per name for the whole run. The shared
// round ones (Sphere, Capsule, Cylinder, Cone, Torus) carry coarser lods
// for when they are small on screen. All but the Torus are convex.
#include <memory>
#include <string>

#include "engine/render/Mesh.h"

namespace updraft {

enum class PrimitiveType { Cube, Sphere, Cylinder, Cone, Capsule, Plane, Quad, Torus, Wedge };

class Primitives {
 public:
  // A new mesh of this shape.
  static std::shared_ptr<Mesh> Create(PrimitiveType type);
  // The shared mesh of this name ("Cube"), or null for an unknown name.
  static std::shared_ptr<Mesh> Get(const std::string& name);
  static bool TypeFromName(const std::string& name, PrimitiveType& out);
  static const char* Name(PrimitiveType type);
};

}  // namespace updraft
