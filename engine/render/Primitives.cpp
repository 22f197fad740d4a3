#include "engine/render/Primitives.h"

#include <cmath>
#include <map>

#include "engine/core/StaticState.h"

namespace updraft {

namespace {

using math::kPi;

struct Builder {
  Mesh& m;
  uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return static_cast<uint32_t>(m.positions.size() - 1);
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }
  // A flat face a-b-c-d counter-clockwise seen from the front.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    uint32_t i0 = Vertex(a, n, {0, 0}), i1 = Vertex(b, n, {1, 0}), i2 = Vertex(c, n, {1, 1}),
             i3 = Vertex(d, n, {0, 1});
    Tri(i0, i1, i2);
    Tri(i0, i2, i3);
  }
  void FlatTri(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    Tri(Vertex(a, n, {0, 0}), Vertex(b, n, {1, 0}), Vertex(c, n, {0.5f, 1}));
  }
  // A disc at height y facing up (+1) or down (-1).
  void Disc(float y, float r, int seg, float facing) {
    uint32_t c = Vertex({0, y, 0}, {0, facing, 0}, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(m.positions.size());
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * i / seg;
      Vertex({r * std::cos(a), y, r * std::sin(a)}, {0, facing, 0},
             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < seg; ++i) {
      uint32_t a = first + i, b = first + i + 1;
      if (facing > 0) Tri(c, b, a);
      else Tri(c, a, b);
    }
  }
};

void Cube(Mesh& m) {
  Builder b{m};
  const float h = 0.5f;
  Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
               {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
  b.Quad(p[1], p[0], p[3], p[2]);  // -z
  b.Quad(p[4], p[5], p[6], p[7]);  // +z
  b.Quad(p[0], p[4], p[7], p[3]);  // -x
  b.Quad(p[5], p[1], p[2], p[6]);  // +x
  b.Quad(p[3], p[7], p[6], p[2]);  // +y
  b.Quad(p[0], p[1], p[5], p[4]);  // -y
}

void Wedge(Mesh& m) {
  Builder b{m};
  const float h = 0.5f;
  Vec3 a0{-h, -h, -h}, a1{h, -h, -h}, b0{-h, -h, h}, b1{h, -h, h}, c0{-h, h, h}, c1{h, h, h};
  b.Quad(a0, a1, b1, b0);  // bottom (faces -y)
  b.Quad(b0, b1, c1, c0);  // back (faces +z)
  b.Quad(a1, a0, c0, c1);  // slope
  b.FlatTri(a0, b0, c0);   // -x side
  b.FlatTri(a1, c1, b1);   // +x side
}

// Rings of latitude from bottom to top: (radius, y, normal) per ring.
struct Ring {
  float r, y;
  Vec3 n;  // normal at angle 0 direction (+x); rotated around y
};

void Lathe(Mesh& m, const std::vector<Ring>& rings, int seg) {
  Builder b{m};
  uint32_t base = static_cast<uint32_t>(m.positions.size());
  for (size_t j = 0; j < rings.size(); ++j) {
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * i / seg, c = std::cos(a), s = std::sin(a);
      Vec3 n{rings[j].n.x * c, rings[j].n.y, rings[j].n.x * s};
      b.Vertex({rings[j].r * c, rings[j].y, rings[j].r * s}, glm::normalize(n),
               {float(i) / seg, float(j) / (rings.size() - 1)});
    }
  }
  uint32_t stride = seg + 1;
  for (size_t j = 0; j + 1 < rings.size(); ++j)
    for (int i = 0; i < seg; ++i) {
      uint32_t a = base + j * stride + i, bb = a + 1, c = a + stride, d = c + 1;
      b.Tri(a, c, bb);
      b.Tri(bb, c, d);
    }
}

void Sphere(Mesh& m, float r, float yOffsetTop, float yOffsetBottom, int seg, int rings) {
  // Hemispheres split at the equator so a capsule can stretch its middle.
  std::vector<Ring> rs;
  for (int j = 0; j <= rings; ++j) {
    float t = -kPi / 2 + kPi * j / rings;
    float y = r * std::sin(t);
    float off = (j * 2 < rings) ? yOffsetBottom : (j * 2 > rings ? yOffsetTop : 0.0f);
    if (j * 2 == rings) {
      rs.push_back({r, yOffsetBottom, {1, 0, 0}});
      if (yOffsetTop != yOffsetBottom) rs.push_back({r, yOffsetTop, {1, 0, 0}});
      continue;
    }
    rs.push_back({std::max(r * std::cos(t), 1e-5f), y + off, {std::cos(t), std::sin(t), 0}});
  }
  Lathe(m, rs, seg);
}

void Cylinder(Mesh& m, float r, float h, int seg) {
  Lathe(m, {{r, -h / 2, {1, 0, 0}}, {r, h / 2, {1, 0, 0}}}, seg);
  Builder b{m};
  b.Disc(h / 2, r, seg, 1);
  b.Disc(-h / 2, r, seg, -1);
}

void Cone(Mesh& m, int seg) {
  Builder b{m};
  const float r = 0.5f;
  for (int i = 0; i < seg; ++i) {
    float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
    Vec3 p0{r * std::cos(a0), -0.5f, r * std::sin(a0)}, p1{r * std::cos(a1), -0.5f, r * std::sin(a1)};
    b.FlatTri(p1, p0, {0, 0.5f, 0});
  }
  b.Disc(-0.5f, r, seg, -1);
}

void Plane(Mesh& m, float size, int cells) {
  Builder b{m};
  for (int j = 0; j <= cells; ++j)
    for (int i = 0; i <= cells; ++i)
      b.Vertex({size * (float(i) / cells - 0.5f), 0, size * (float(j) / cells - 0.5f)}, {0, 1, 0},
               {float(i) / cells, float(j) / cells});
  for (int j = 0; j < cells; ++j)
    for (int i = 0; i < cells; ++i) {
      uint32_t a = j * (cells + 1) + i, c = a + cells + 1;
      b.Tri(a, c, a + 1);
      b.Tri(a + 1, c, c + 1);
    }
}

void Torus(Mesh& m, float R, float r, int seg, int side) {
  Builder b{m};
  for (int i = 0; i <= seg; ++i) {
    float u = 2 * kPi * i / seg;
    Vec3 dir{std::cos(u), 0, std::sin(u)};
    for (int j = 0; j <= side; ++j) {
      float v = 2 * kPi * j / side;
      Vec3 n = dir * std::cos(v) + Vec3(0, std::sin(v), 0);
      b.Vertex(dir * R + n * r, n, {float(i) / seg, float(j) / side});
    }
  }
  for (int i = 0; i < seg; ++i)
    for (int j = 0; j < side; ++j) {
      uint32_t a = i * (side + 1) + j, c = a + side + 1;
      b.Tri(a, a + 1, c);
      b.Tri(a + 1, c + 1, c);
    }
}

std::map<std::string, std::shared_ptr<Mesh>>& Shared() {
  static std::map<std::string, std::shared_ptr<Mesh>> s;
  return s;
}

constexpr const char* kNames[] = {"Cube", "Sphere", "Cylinder", "Cone", "Capsule",
                                  "Plane", "Quad", "Torus", "Wedge"};

// Round shapes far away cover a few pixels: fewer segments there look the
// same and cost a fraction of the vertices. An n-sided outline of a circle d
// pixels across strays d/2 (1 - cos(180/n)) pixels inside it: 16 and 12
// sides differ by half a pixel at 64 across, 16 and 8 by under a pixel at
// 32; below 10 pixels 8 sides are a pixel-sized blob, below 4 a square is.
// The renderer measures a mesh by its box's diagonal on screen, which for a
// ball is sqrt(3) times the ball across and for the ring 1.43 times the ring:
// the smallest lods, where a shape is a blob of a few dozen pixels, are set
// by the shape's own size instead (8 sides stray under half a pixel below
// 13 pixels across, 4 below 3.4), so the many small coins and rings far off
// are not drawn with more triangles than they have pixels.
constexpr float kBallOfBox = 1.7320508f;  // a ball's box's diagonal over the ball across
constexpr float kRingOfBox = 1.433f;      // the ring's box's diagonal over the ring across (0.65 by 0.15)
void AddLods(Mesh& m, PrimitiveType type) {
  auto lod = [&](float belowPixels, auto build) {
    auto l = std::make_shared<Mesh>();
    l->name = m.name + " (far)";
    build(*l);
    l->MarkChanged();
    l->convex = m.convex;
    m.lods.push_back({l, belowPixels});
  };
  // Segment counts stay multiples of four, so the lods keep the extents.
  switch (type) {
    case PrimitiveType::Sphere:
      lod(64, [](Mesh& l) { Sphere(l, 0.5f, 0, 0, 12, 8); });
      lod(32, [](Mesh& l) { Sphere(l, 0.5f, 0, 0, 8, 6); });
      lod(13 * kBallOfBox, [](Mesh& l) { Sphere(l, 0.5f, 0, 0, 8, 4); });
      lod(3.4f * kBallOfBox, [](Mesh& l) { Sphere(l, 0.5f, 0, 0, 4, 4); });
      break;
    case PrimitiveType::Capsule:
      lod(64, [](Mesh& l) { Sphere(l, 0.5f, 0.5f, -0.5f, 12, 8); });
      lod(32, [](Mesh& l) { Sphere(l, 0.5f, 0.5f, -0.5f, 8, 6); });
      lod(10, [](Mesh& l) { Sphere(l, 0.5f, 0.5f, -0.5f, 8, 4); });
      break;
    case PrimitiveType::Cylinder:
      lod(32, [](Mesh& l) { Cylinder(l, 0.5f, 2.0f, 8); });
      lod(4, [](Mesh& l) { Cylinder(l, 0.5f, 2.0f, 4); });
      break;
    case PrimitiveType::Cone:
      lod(32, [](Mesh& l) { Cone(l, 8); });
      lod(4, [](Mesh& l) { Cone(l, 4); });
      break;
    case PrimitiveType::Torus:
      lod(52 * kRingOfBox, [](Mesh& l) { Torus(l, 0.5f, 0.15f, 16, 8); });
      lod(32, [](Mesh& l) { Torus(l, 0.5f, 0.15f, 12, 8); });
      lod(13 * kRingOfBox, [](Mesh& l) { Torus(l, 0.5f, 0.15f, 8, 4); });
      break;
    case PrimitiveType::Plane: {
      // Its ten cells a side are there for the fog alone (Mesh::coarse).
      auto c = std::make_shared<Mesh>();
      c->name = m.name + " (coarse)";
      Plane(*c, 10.0f, 5);
      c->MarkChanged();
      c->convex = m.convex;
      m.coarse = c;
      m.coarseCell = 2.0f;
      break;
    }
    default: break;
  }
}

}  // namespace

const char* Primitives::Name(PrimitiveType type) { return kNames[static_cast<int>(type)]; }

bool Primitives::TypeFromName(const std::string& name, PrimitiveType& out) {
  for (int i = 0; i < 9; ++i)
    if (name == kNames[i]) {
      out = static_cast<PrimitiveType>(i);
      return true;
    }
  return false;
}

std::shared_ptr<Mesh> Primitives::Create(PrimitiveType type) {
  auto m = std::make_shared<Mesh>();
  m->name = Name(type);
  switch (type) {
    case PrimitiveType::Cube: Cube(*m); break;
    case PrimitiveType::Sphere: Sphere(*m, 0.5f, 0, 0, 16, 12); break;
    case PrimitiveType::Cylinder: Cylinder(*m, 0.5f, 2.0f, 16); break;
    case PrimitiveType::Cone: Cone(*m, 16); break;
    case PrimitiveType::Capsule: Sphere(*m, 0.5f, 0.5f, -0.5f, 16, 12); break;
    case PrimitiveType::Plane: Plane(*m, 10.0f, 10); break;
    case PrimitiveType::Quad: {
      Builder b{*m};
      b.Quad({0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0});
      break;
    }
    case PrimitiveType::Torus: Torus(*m, 0.5f, 0.15f, 24, 8); break;
    case PrimitiveType::Wedge: Wedge(*m); break;
  }
  m->MarkChanged();
  m->convex = type != PrimitiveType::Torus;
  return m;
}

std::shared_ptr<Mesh> Primitives::Get(const std::string& name) {
  PrimitiveType t;
  if (!TypeFromName(name, t)) return nullptr;
  auto& s = Shared();
  auto it = s.find(name);
  if (it != s.end()) return it->second;
  auto m = Create(t);
  AddLods(*m, t);
  s[name] = m;
  return m;
}

}  // namespace updraft
