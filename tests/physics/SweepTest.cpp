// Fast bodies sweep along their own broadphase pairs when that is enough, and
// move by a pass that predicts their step once:
// the sweeps test the same objects as a walk of the trees, and the bodies end
// every step on the same bits.
#include <cstring>

#include "PhysicsTestKit.h"

namespace updraft::test {
namespace {

// Turns its body round every half second (its broadphase box reaches ahead
// the old way for a step).
class Turner : public Component {
  UPDRAFT_COMPONENT(Turner)
 public:
  Vec3 velocity{0.0f};
  int ticks = 0;
  void Update() override {
    if (++ticks % 30 == 0) velocity = -velocity;
    if (auto* rb = GetComponent<Rigidbody>()) rb->SetVelocity(velocity);
  }
};

// Holds still for a second, then moves along x at 90 m/s.
class Swing : public Component {
  UPDRAFT_COMPONENT(Swing)
 public:
  int ticks = 0;
  void Update() override {
    if (++ticks > 60) transform().SetPosition(transform().position() + Vec3(1.5f, 0, 0));
  }
};

struct Thrown {
  Vec3 start;
  Vec3 velocity;
  enum Kind { Driven, Turning, Falling } kind;  // velocity set every frame, turned round, or thrown once
};

// A field of every static shape, walls thin enough to be crossed in a step,
// triggers among them, and bodies fast enough to sweep.
void BuildField(Scene& s) {
  auto make = [&](const std::string& name, Vec3 pos) {
    GameObject* go = s.CreateObject(name);
    go->transform().SetLocalPosition(pos);
    return go;
  };
  make("ground", Vec3(0, -0.5f, 0))->AddComponent<BoxCollider>()->SetSize(Vec3(400, 1, 400));
  uint32_t seed = 99;
  auto next = [&](float a, float b) {
    seed = seed * 1664525u + 1013904223u;
    return a + (b - a) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 60; ++i) {
    GameObject* go = make("static" + std::to_string(i), Vec3(next(-60, 60), next(0.2f, 8), next(-60, 60)));
    go->transform().SetLocalRotation(math::Euler(next(0, 90), next(0, 90), 0));
    switch (i % 5) {
      case 0: go->AddComponent<BoxCollider>()->SetSize(Vec3(next(1, 6), next(1, 6), 0.1f)); break;  // thin wall
      case 1: go->AddComponent<SphereCollider>()->SetRadius(next(0.3f, 2)); break;
      case 2: {
        auto* c = go->AddComponent<CapsuleCollider>();
        c->SetRadius(next(0.2f, 1));
        c->SetHeight(next(2, 6));
        break;
      }
      case 3:
        go->AddComponent<MeshCollider>()->SetMesh({Vec3(-3, 0, -3), Vec3(3, 1, -3), Vec3(3, 1, 3), Vec3(-3, 0, 3)},
                                                  {0, 2, 1, 0, 3, 2});
        break;
      default: {
        auto* t = go->AddComponent<SphereCollider>();
        t->SetRadius(next(0.5f, 2));
        t->SetTrigger(true);
      }
    }
  }
  const Thrown thrown[] = {
      {Vec3(-50, 2, 0), Vec3(70, 0, 3), Thrown::Driven},
      {Vec3(50, 4, -20), Vec3(-55, 1, 25), Thrown::Driven},
      {Vec3(0, 3, -50), Vec3(-0.0f, 0, 80), Thrown::Driven},
      {Vec3(-40, 10, -40), Vec3(40, 12, 45), Thrown::Falling},
      {Vec3(30, 6, 30), Vec3(-65, -5, -50), Thrown::Falling},
      {Vec3(0, 1.2f, 0), Vec3(5, 0, 0), Thrown::Driven},
      {Vec3(-30, 3, 10), Vec3(240, 0, 10), Thrown::Turning},  // four metres a step
      {Vec3(10, 2, -30), Vec3(20, 3, 60), Thrown::Turning},
  };
  // A kinematic bat swung through a resting crate launches it in one step,
  // far past the box its leaf had when the step began, at a wall.
  GameObject* crate = make("crate", Vec3(100, 0.5f, 0));
  crate->AddComponent<BoxCollider>()->SetSize(Vec3(1));
  crate->AddComponent<Rigidbody>();
  GameObject* bat = make("bat", Vec3(96, 0.5f, 0));
  bat->AddComponent<BoxCollider>()->SetSize(Vec3(1, 1, 3));
  bat->AddComponent<Rigidbody>()->SetKinematic(true);
  bat->AddComponent<Swing>();
  make("wall", Vec3(102.5f, 1, 0))->AddComponent<BoxCollider>()->SetSize(Vec3(0.1f, 3, 3));
  int n = 0;
  for (const Thrown& t : thrown) {
    GameObject* go = make("body" + std::to_string(n++), t.start);
    auto* c = go->AddComponent<CapsuleCollider>();
    c->SetRadius(0.35f);
    c->SetHeight(1.5f);
    auto* rb = go->AddComponent<Rigidbody>();
    if (t.kind == Thrown::Falling) {
      rb->SetVelocity(t.velocity);
      continue;
    }
    rb->SetUseGravity(false);
    rb->SetFreezeRotation(true);
    if (t.kind == Thrown::Driven) go->AddComponent<VelocityDriver>()->velocity = t.velocity;
    else go->AddComponent<Turner>()->velocity = t.velocity;
  }
}

TEST(SweepsAlongPairs, TestTheObjectsAWalkOfTheTreesWouldAndEndOnTheSameBits) {
  StaticState::ResetAll();
  std::unique_ptr<Scene> pairs = std::make_unique<Scene>(), walk = std::make_unique<Scene>();
  PhysicsWorld& pairWorld = pairs->GetOrAddSystem<PhysicsWorld>();
  PhysicsWorld& walkWorld = walk->GetOrAddSystem<PhysicsWorld>();
  pairWorld.SetCheckSweeps(true);
  walkWorld.SetSweepsAlongPairs(false);
  for (Scene* s : {pairs.get(), walk.get()}) {
    Scene::SetActive(s);
    BuildField(*s);
  }
  for (int tick = 0; tick < 240; ++tick) {
    for (Scene* s : {pairs.get(), walk.get()}) {
      Scene::SetActive(s);
      s->Tick(Time::kTickSeconds, false);
    }
    const auto a = pairs->Roots(), b = walk->Roots();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      const Vec3 pa = a[i]->transform().position(), pb = b[i]->transform().position();
      const Quat ra = a[i]->transform().rotation(), rb = b[i]->transform().rotation();
      ASSERT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << a[i]->name << " tick " << tick;
      ASSERT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0) << a[i]->name << " tick " << tick;
    }
  }
  EXPECT_GT(pairWorld.sweepsChecked(), 200);
  EXPECT_EQ(pairWorld.sweepMismatches(), 0);
  EXPECT_EQ(walkWorld.sweepsChecked(), 0);
  Scene::SetActive(nullptr);
  pairs.reset();
  walk.reset();
  StaticState::ResetAll();
}

}  // namespace
}  // namespace updraft::test
