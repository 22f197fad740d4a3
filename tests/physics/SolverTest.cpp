// Steps with nothing for the contact solver to solve skip it, and bodies damp
// with the powers of their damping they keep: every body must move to the
// same bits as with the whole solver and Bullet's own damping, step after step.
#include <cctype>
#include <cstring>
#include <functional>

#include "PhysicsTestKit.h"

namespace updraft::test {
namespace {

// Pushes and twists its body every frame.
class Pusher : public Component {
  UPDRAFT_COMPONENT(Pusher)
 public:
  Vec3 force{0.0f};
  Vec3 torque{0.0f};
  void Update() override {
    if (auto* rb = GetComponent<Rigidbody>()) {
      rb->AddForce(force);
      rb->AddTorque(torque);
    }
  }
};

// Moves its (kinematic) object along x every frame.
class Slide : public Component {
  UPDRAFT_COMPONENT(Slide)
 public:
  void Update() override { transform().SetPosition(transform().position() + Vec3(0.02f, 0, 0)); }
};

// Both flags are compared as equalities, so false is a claim too: quietSteps false means not one
// step may skip the solver, solverSteps false means that no step may need it. Both true asks for a
// mix within one run.
struct Case {
  const char* name;
  std::function<void(PhysicsTest&, Scene&)> build;
  bool quietSteps;   // some steps skip the solver
  bool solverSteps;  // some steps need it
};

// GoogleTest finds this overload by argument type and prints the name, not the raw bytes of the
// struct, when a case fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Two copies of one scene, one solving every step in full.
class QuietSolving : public PhysicsTest, public ::testing::WithParamInterface<Case> {
 protected:
  template <class T>
  static bool SameBits(const T& a, const T& b) {
    // Compares bytes because == takes 0.0f and -0.0f for equal and would hide a lost sign. T must
    // have no padding, whose bytes could differ between equal values.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  }
};

// The objects a case builds, found again by name in both copies.
struct Pose {
  Vec3 position, velocity, angular;
  Quat rotation;
};

// Poses come out in root order and the test pairs them by index, so both scenes must create their
// objects in the same order.
std::vector<Pose> PosesOf(Scene& scene) {
  std::vector<Pose> out;
  for (GameObject* root : scene.Roots()) {
    // Velocities start at zero, so a root without a Rigidbody, such as the ground, compares equal
    // there and only its transform counts.
    Pose p{root->transform().position(), Vec3(0.0f), Vec3(0.0f), root->transform().rotation()};
    if (auto* rb = root->GetComponent<Rigidbody>()) {
      p.velocity = rb->velocity();
      p.angular = rb->angularVelocity();
    }
    out.push_back(p);
  }
  return out;
}

TEST_P(QuietSolving, BodiesMoveToTheSameBitsAsWithTheWholeSolver) {
  const Case& c = GetParam();
  std::unique_ptr<Scene> full = std::make_unique<Scene>();
  PhysicsWorld& fullWorld = full->GetOrAddSystem<PhysicsWorld>();
  // Set before the first tick, so that this copy never takes the short way; the zero count
  // expected at the end proves it.
  fullWorld.SetQuietSolving(false);
  for (Scene* s : {scene.get(), full.get()}) {
    Scene::SetActive(s);
    c.build(*this, *s);
  }
  Scene::SetActive(scene.get());
  // Comparing after every tick stops the test at the first tick and object that differ, before the
  // error spreads to other bodies.
  for (int tick = 0; tick < 240; ++tick) {
    scene->Tick(Time::kTickSeconds, false);
    full->Tick(Time::kTickSeconds, false);
    const std::vector<Pose> a = PosesOf(*scene), b = PosesOf(*full);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_TRUE(SameBits(a[i].position, b[i].position)) << c.name << " tick " << tick << " object " << i;
      ASSERT_TRUE(SameBits(a[i].rotation, b[i].rotation)) << c.name << " tick " << tick << " object " << i;
      ASSERT_TRUE(SameBits(a[i].velocity, b[i].velocity)) << c.name << " tick " << tick << " object " << i;
      ASSERT_TRUE(SameBits(a[i].angular, b[i].angular)) << c.name << " tick " << tick << " object " << i;
    }
  }
  EXPECT_EQ(fullWorld.quietSolvedSteps(), 0);
  const int64_t quiet = world->quietSolvedSteps();
  // Guards against a comparison that proves nothing: were the solver never skipped, both copies
  // would run the same code and match anyway.
  EXPECT_EQ(quiet > 0, c.quietSteps) << quiet;
  EXPECT_EQ(quiet < world->stepCount(), c.solverSteps) << quiet << " of " << world->stepCount();
  Scene::SetActive(scene.get());
  full.reset();
}

// Objects are made in the scene that is active while a case builds.
GameObject* Make(Scene& s, const std::string& name, Vec3 pos) {
  GameObject* go = s.CreateObject(name);
  go->transform().SetLocalPosition(pos);
  return go;
}
void AddBox(GameObject* go, Vec3 size) { go->AddComponent<BoxCollider>()->SetSize(size); }
void Ground(Scene& s) { AddBox(Make(s, "ground", Vec3(0, -0.5f, 0)), Vec3(200, 1, 200)); }

const Case kCases[] = {
    {"falls onto the ground",
     [](PhysicsTest&, Scene& s) {
       Ground(s);
       // The underside starts at 2.5, so the first steps are free fall with no contact and the
       // landing brings the solver in: both flags are true.
       GameObject* box = Make(s, "box", Vec3(0, 3, 0));
       AddBox(box, Vec3(1));
       box->AddComponent<Rigidbody>();
     },
     true, true},
    {"racer with zeros of both signs in its velocity",
     [](PhysicsTest&, Scene& s) {
       GameObject* racer = Make(s, "racer", Vec3(0, 5, 0));
       racer->AddComponent<CapsuleCollider>();
       auto* rb = racer->AddComponent<Rigidbody>();
       rb->SetUseGravity(false);
       rb->SetFreezeRotation(true);
       // Adding +0.0 to -0.0 gives +0.0, so even an impulse of zero can flip a sign bit. These
       // components show whether both ways of stepping treat such zeros alike.
       racer->AddComponent<VelocityDriver>()->velocity = Vec3(-0.0f, 1.5f, 0.0f);
       rb->SetAngularVelocity(Vec3(-0.0f, 0.0f, -0.0f));
     },
     true, false},
    {"spins with no gravity",
     [](PhysicsTest&, Scene& s) {
       GameObject* top = Make(s, "top", Vec3(0, 5, 0));
       // Three different sides give a different moment of inertia about each axis, so a mix-up of
       // axes in the angular step would show.
       AddBox(top, Vec3(2, 0.5f, 1));
       auto* rb = top->AddComponent<Rigidbody>();
       rb->SetUseGravity(false);
       rb->SetAngularVelocity(Vec3(0.3f, 4.0f, -1.0f));
     },
     true, false},
    {"pushed and twisted every frame",
     [](PhysicsTest&, Scene& s) {
       GameObject* box = Make(s, "box", Vec3(0, 5, 0));
       AddBox(box, Vec3(1, 2, 3));
       box->AddComponent<Rigidbody>()->SetUseGravity(false);
       auto* p = box->AddComponent<Pusher>();
       p->force = Vec3(1.0f, -0.0f, 0.25f);
       p->torque = Vec3(0.0f, 0.5f, -0.125f);
     },
     true, false},
    {"kinematic body beside a falling one",
     [](PhysicsTest&, Scene& s) {
       // The two boxes are ten metres apart with no ground below, so they never meet. A kinematic
       // body in the scene must not by itself call for the solver.
       GameObject* k = Make(s, "kinematic", Vec3(5, 1, 0));
       AddBox(k, Vec3(1));
       k->AddComponent<Rigidbody>()->SetKinematic(true);
       GameObject* d = Make(s, "falling", Vec3(-5, 20, 0));
       AddBox(d, Vec3(1));
       d->AddComponent<Rigidbody>();
     },
     true, false},
    {"kinematic body pushing a resting one",
     [](PhysicsTest&, Scene& s) {
       Ground(s);
       // The facing sides start at -2.5 and -0.5. At 0.02 a tick the two metre gap closes after
       // about 100 of the 240 ticks, so the run covers both resting and being pushed. The crate
       // lies on the ground from the start, which is why no step is quiet.
       GameObject* k = Make(s, "pusher", Vec3(-3, 0.5f, 0));
       AddBox(k, Vec3(1));
       k->AddComponent<Rigidbody>()->SetKinematic(true);
       GameObject* d = Make(s, "crate", Vec3(0, 0.5f, 0));
       AddBox(d, Vec3(1));
       d->AddComponent<Rigidbody>();
       k->AddComponent<Slide>();
     },
     false, true},
    {"hovering next to the ground, boxes overlapping but not touching",
     [](PhysicsTest&, Scene& s) {
       Ground(s);
       // The underside hangs 0.03 above the ground: near enough for a broadphase pair, but with no
       // contact to solve. Gravity is off and the driven velocity has no vertical part, so the gap
       // stays.
       GameObject* box = Make(s, "hover", Vec3(0, 0.53f, 0));
       AddBox(box, Vec3(1));
       auto* rb = box->AddComponent<Rigidbody>();
       rb->SetUseGravity(false);
       box->AddComponent<VelocityDriver>()->velocity = Vec3(0.5f, 0.0f, -0.0f);
     },
     true, false},
    {"two bodies on a hinge",
     [](PhysicsTest&, Scene& s) {
       GameObject* a = Make(s, "a", Vec3(0, 5, 0));
       AddBox(a, Vec3(1));
       auto* ra = a->AddComponent<Rigidbody>();
       ra->SetKinematic(true);
       // Unit boxes 1.5 apart leave half a metre between them, so it is the joint, not a contact,
       // that needs the solver in every step.
       GameObject* b = Make(s, "b", Vec3(1.5f, 5, 0));
       AddBox(b, Vec3(1));
       b->AddComponent<Rigidbody>();
       b->AddComponent<HingeJoint>()->SetConnectedBody(ra);
       b->AddComponent<Pusher>()->force = Vec3(0, 0, 2.0f);  // never at rest
     },
     false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuietSolving, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string n;
                           // GoogleTest allows only letters, digits and underscores here, so
                           // "spins with no gravity" becomes "spins_with_no_gravity". Case names
                           // must still differ after this, since duplicate test names are
                           // rejected.
                           for (const char* p = param.param.name; *p; ++p) n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

}  // namespace
}  // namespace updraft::test
