// Bodies: compound colliders from children, run-time switches, joints.
#include <cmath>
#include <functional>

#include "PhysicsTestKit.h"

namespace updraft::test {
namespace {

class Bodies : public PhysicsTest {
 protected:
  // The box is 1 thick and centred at -0.5, which puts its top at y = 0: heights in these tests
  // are heights above the ground.
  GameObject* Ground() {
    GameObject* g = Box("ground", Vec3(0, -0.5f, 0), Vec3(40, 1, 40));
    Record(g);
    return g;
  }
};

// The parameter says whether the body is added before its child colliders or after them; both
// orders must give the same compound.
class Compound : public Bodies, public ::testing::WithParamInterface<bool> {};

// A glider: one body on the root, two wing colliders on children.
TEST_P(Compound, ChildCollidersJoinTheBodyAboveThem) {
  const bool bodyFirst = GetParam();
  Ground();
  GameObject* glider = Object("glider", Vec3(0, 2, 0));
  Rigidbody* rb = bodyFirst ? Body(glider) : nullptr;
  GameObject* left = Box("left", Vec3(-1, 0, 0), Vec3(1, 0.2f, 1), false, &glider->transform());
  GameObject* right = Box("right", Vec3(1, 0, 0), Vec3(1, 0.2f, 1), false, &glider->transform());
  // Here the colliders already exist without a body, and the new body has to collect them from its
  // children.
  if (!bodyFirst) rb = Body(glider);
  for (GameObject* go : {glider, left, right}) Record(go);

  // The ground has a collider but no Rigidbody, so it is not counted.
  EXPECT_EQ(world->bodyCount(), 1u);
  EXPECT_EQ(left->GetComponent<Collider>()->attachedRigidbody(), rb);
  EXPECT_EQ(right->GetComponent<Collider>()->attachedRigidbody(), rb);
  Tick(120);
  // Each wing's landing makes three calls: to the ground, to the wing that holds the collider, and
  // to the glider that holds the body. The glider is therefore called twice, once for each wing.
  EXPECT_EQ(Calls(), (Strings{"ground:collision:left", "left:collision:ground", "glider:collision:ground",
                              "ground:collision:right", "right:collision:ground", "glider:collision:ground"}));
  // The wings are 0.2 thick and level with the root, so the root comes to rest half of that, 0.1,
  // above the ground.
  EXPECT_NEAR(glider->transform().position().y, 0.1f, 0.03f);
  EXPECT_NEAR(left->transform().position().x, -1.0f, 0.02f);
  EXPECT_LT(math::Angle(glider->transform().rotation(), Quat(1, 0, 0, 0)), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(BodyAddedFirstOrLast, Compound, ::testing::Bool());

TEST_F(Bodies, DisabledBodyLeavesItsCollidersStaticAndTakesThemBack) {
  GameObject* glider = Object("glider", Vec3(0, 5, 0));
  Rigidbody* rb = Body(glider);
  GameObject* wing = Box("wing", Vec3(0, 0, 0), Vec3(1), false, &glider->transform());
  Tick(10);
  rb->SetEnabled(false);
  // Checked without a tick in between: the collider lets go of the body as soon as it is disabled.
  EXPECT_EQ(wing->GetComponent<Collider>()->attachedRigidbody(), nullptr);
  float y = glider->transform().position().y;
  Tick(10);
  EXPECT_FLOAT_EQ(glider->transform().position().y, y);
  // There is no ground in this test, so the ray can hit nothing but the wing, which must still be
  // in the world as a static collider.
  EXPECT_TRUE(world->Raycast(Vec3(0, 20, 0), Vec3(0, -1, 0)).has_value());
  rb->SetEnabled(true);
  EXPECT_EQ(wing->GetComponent<Collider>()->attachedRigidbody(), rb);
  Tick(10);
  // Ten ticks are a sixth of a second; from rest, a gravity of 9.8 gives a drop of about 0.15,
  // just past the margin of 0.1.
  EXPECT_LT(glider->transform().position().y, y - 0.1f);
}

TEST_F(Bodies, NestedBodiesEachTakeTheirOwnColliders) {
  GameObject* racer = Box("racer", Vec3(0, 5, 0), Vec3(1));
  Rigidbody* outer = Body(racer, true);
  GameObject* hips = Box("hips", Vec3(0, 1, 0), Vec3(0.5f), false, &racer->transform());
  // The hips' box was made before this body, when the racer's was the nearest one above it, so the
  // new body has to take it over. A collider belongs to the closest body on its own object or
  // above, and the leg thus follows the hips.
  Rigidbody* inner = Body(hips);
  GameObject* leg = Box("leg", Vec3(0, -0.5f, 0), Vec3(0.2f), false, &hips->transform());
  EXPECT_EQ(racer->GetComponent<Collider>()->attachedRigidbody(), outer);
  EXPECT_EQ(hips->GetComponent<Collider>()->attachedRigidbody(), inner);
  EXPECT_EQ(leg->GetComponent<Collider>()->attachedRigidbody(), inner);
  EXPECT_EQ(world->bodyCount(), 2u);
}

TEST_F(Bodies, KinematicBodyFollowsItsTransformAndPushesDynamicOnes) {
  GameObject* pusher = Box("pusher", Vec3(0, 0.5f, 0), Vec3(1));
  Rigidbody* rb = Body(pusher, true);
  GameObject* crate = Box("crate", Vec3(2, 0.5f, 0), Vec3(1));
  // Nothing lies under the crate, so without this it would fall out of the pusher's way.
  Body(crate)->SetUseGravity(false);
  for (int i = 0; i < 60; ++i) {
    pusher->transform().Translate(Vec3(0.05f, 0, 0));
    Tick();
  }
  EXPECT_NEAR(pusher->transform().position().x, 3.0f, 1e-4f);
  // The pusher was carried along at 0.05 a tick, or 3 m/s, yet its velocity reads zero: moving the
  // transform does not set it.
  EXPECT_EQ(rb->velocity(), Vec3(0.0f));
  // The pusher's centre ends at 3.0 and its front face at 3.5, so a crate of half width 0.5 should
  // be at about 4.0; 3.8 leaves room for some overlap.
  EXPECT_GT(crate->transform().position().x, 3.8f);
}

// One ball goes through all the phases, each starting from the state the last one left, so their
// order matters.
TEST_F(Bodies, SwitchesWorkAtRunTime) {
  GameObject* ball = Sphere("ball", Vec3(0, 10, 0), 0.5f);
  Rigidbody* rb = Body(ball);
  Tick(30);
  EXPECT_LT(rb->velocity().y, -4.0f);
  rb->SetKinematic(true);  // holds still where it is
  float y = ball->transform().position().y;
  Tick(30);
  EXPECT_FLOAT_EQ(ball->transform().position().y, y);
  rb->SetKinematic(false);  // falls again, from rest
  EXPECT_EQ(rb->velocity(), Vec3(0.0f));
  rb->SetUseGravity(false);
  rb->SetVelocity(Vec3(0, 0, 2));
  Tick(30);
  EXPECT_NEAR(ball->transform().position().y, y, 1e-4f);
  // 30 ticks are half a second, and 2 m/s over that time makes 1.0 m, which also means that
  // nothing slows the ball.
  EXPECT_NEAR(ball->transform().position().z, 1.0f, 1e-3f);
  rb->SetUseGravity(true);
  Tick(30);
  EXPECT_LT(ball->transform().position().y, y - 1.0f);

  // Rotation is released first so that the spin set next can turn the ball.
  rb->SetFreezeRotation(false);
  rb->SetAngularVelocity(Vec3(0, 3, 0));
  Tick(10);
  // 3 rad/s for a sixth of a second is 0.5 rad, about 29 degrees, well over the 10 asked for.
  EXPECT_GT(math::Angle(ball->transform().rotation(), Quat(1, 0, 0, 0)), 10.0f);
  rb->SetFreezeRotation(true);
  // Freezing clears the spin at once, with no tick needed.
  EXPECT_EQ(rb->angularVelocity(), Vec3(0.0f));
  EXPECT_TRUE(rb->freezeRotation());
}

TEST_F(Bodies, MovingADynamicBodyByHandTeleportsIt) {
  GameObject* ball = Sphere("ball", Vec3(0, 10, 0), 0.5f);
  Body(ball);
  Tick(10);
  // The next step has to start from this position instead of writing the body's old one back over
  // the transform.
  ball->transform().SetPosition(Vec3(5, 20, 0));
  Tick();
  EXPECT_NEAR(ball->transform().position().x, 5.0f, 1e-4f);
  // The ball may fall a little in the tick after the move, so the height is checked with room
  // below 20.
  EXPECT_GT(ball->transform().position().y, 19.5f);
}

// Pelvis, thigh and shin: the smallest ragdoll, thrown onto the ground.
TEST_F(Bodies, ThreeBodyRagdollFallsAndComesToRestInOnePiece) {
  Ground();
  GameObject* pelvis = Box("pelvis", Vec3(0, 2, 0), Vec3(0.4f, 0.2f, 0.3f));
  Rigidbody* pelvisBody = Body(pelvis);
  pelvisBody->SetMass(10.0f);

  auto bone = [&](const char* name, Vec3 pos) {
    GameObject* go = Object(name, pos);
    auto* cap = go->AddComponent<CapsuleCollider>();
    cap->SetRadius(0.08f);
    cap->SetHeight(0.45f);
    Body(go)->SetMass(4.0f);
    return go;
  };
  // The anchors meet the parts above: the hip is at 1.65 + 0.25 = 1.90, the underside of the
  // pelvis (2 - 0.1), and the knee at 1.17 + 0.24 = 1.41, near the lower end of the thigh.
  GameObject* thigh = bone("thigh", Vec3(0, 1.65f, 0));
  GameObject* shin = bone("shin", Vec3(0, 1.17f, 0));
  auto* hip = thigh->AddComponent<ConeTwistJoint>();
  hip->anchor = Vec3(0, 0.25f, 0);
  hip->axis = Vec3(0, 1, 0);
  hip->swingAxis = Vec3(1, 0, 0);
  hip->SetConnectedBody(pelvisBody);
  auto* knee = shin->AddComponent<HingeJoint>();
  knee->anchor = Vec3(0, 0.24f, 0);
  knee->axis = Vec3(1, 0, 0);
  knee->useLimits = true;
  knee->minAngle = -120.0f;
  knee->maxAngle = 0.0f;
  knee->SetConnectedBody(thigh->GetComponent<Rigidbody>());

  pelvisBody->SetVelocity(Vec3(3, 1, 0));
  pelvisBody->SetAngularVelocity(Vec3(2, 0, 4));
  // Joints are built during a tick, not when they are connected, so one has to pass before built()
  // can be true and the pivots are measured.
  Tick(1);
  EXPECT_TRUE(hip->built());
  EXPECT_TRUE(knee->built());
  // Where each joint's pivot sits on the parent bone.
  Vec3 hipOnPelvis = pelvis->transform().InverseTransformPoint(thigh->transform().TransformPoint(hip->anchor));
  Vec3 kneeOnThigh = thigh->transform().InverseTransformPoint(shin->transform().TransformPoint(knee->anchor));

  Tick(600);
  for (GameObject* go : {pelvis, thigh, shin}) {
    Vec3 p = go->transform().position();
    // An unstable solver shows up as NaN or infinity; stopping here names the bone before the
    // comparisons below muddle the report.
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << go->name;
    EXPECT_GT(p.y, 0.0f) << go->name;
    EXPECT_LT(p.y, 0.5f) << go->name;
    EXPECT_LT(glm::length(go->GetComponent<Rigidbody>()->velocity()), 0.05f) << go->name;
    // Stretched out straight, the shin's centre is 2 - 1.17 = 0.83 from the pelvis, so beyond 1.2
    // the joints would have come apart.
    EXPECT_LT(glm::length(p - pelvis->transform().position()), 1.2f) << go->name;
  }
  // Each pivot was stored in the parent bone's space, so it can be compared with the child's
  // anchor in whatever pose the ragdoll ends up. The two may drift apart by at most 5 cm.
  EXPECT_LT(glm::distance(pelvis->transform().TransformPoint(hipOnPelvis), thigh->transform().TransformPoint(hip->anchor)),
            0.05f);
  EXPECT_LT(glm::distance(thigh->transform().TransformPoint(kneeOnThigh), shin->transform().TransformPoint(knee->anchor)),
            0.05f);
}

TEST_F(Bodies, JointWaitsForItsBodiesAndLetsGoWhenOneLeaves) {
  GameObject* a = Sphere("a", Vec3(0, 5, 0), 0.2f);
  Rigidbody* ra = Body(a);
  GameObject* b = Sphere("b", Vec3(0, 4, 0), 0.2f);
  auto* hinge = b->AddComponent<HingeJoint>();
  // The field is set while b has no Rigidbody; the joint has to keep waiting and look again on
  // later ticks.
  hinge->connectedBody = ra;
  Tick();
  EXPECT_FALSE(hinge->built());  // no body on b yet
  Body(b);
  Tick();
  EXPECT_TRUE(hinge->built());
  ra->SetEnabled(false);
  // The joint is gone as soon as the body is disabled, without a tick, while building it again
  // below does take one.
  EXPECT_FALSE(hinge->built());
  ra->SetEnabled(true);
  Tick();
  EXPECT_TRUE(hinge->built());
}

}  // namespace
}  // namespace updraft::test

namespace updraft::test {
namespace {

// A kinematic body with nothing on it rests outside the step; whatever makes
// it need the step again finds it where its transform has gone meanwhile.
struct WakeCase {
  const char* name;
  // Makes the resting body at `at` need the step; returns what is checked.
  std::function<void(PhysicsTest& fixture, GameObject* body, Vec3 at)> wake;
  // Called one tick after wake, once the body has been seen to leave the resting count.
  std::function<void(PhysicsTest& fixture, GameObject* body, Vec3 at)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WakeCase; failures then print the case's name instead of its raw bytes.
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class RestingKinematic : public Bodies, public ::testing::WithParamInterface<WakeCase> {
 public:
  // The case lambdas are not members of the fixture, so they reach the scene through this. They
  // are handed a PhysicsTest&, as this class is declared after WakeCase, and their downcast holds
  // because only this fixture runs them.
  Scene& Scn() { return *scene; }
};

TEST_P(RestingKinematic, JoinsTheStepWhereItsTransformIs) {
  const WakeCase& c = GetParam();
  GameObject* carrier = Object("carrier", Vec3(0, 5, 0));
  Body(carrier, true);
  Tick();
  EXPECT_EQ(world->restingBodyCount(), 1u);
  // Moved about by hand while it rests.
  for (int i = 0; i < 30; ++i) {
    carrier->transform().SetPosition(Vec3(static_cast<float>(i), 5, 0));
    Tick();
  }
  const Vec3 at(40, 3, 0);
  // No tick runs between this jump and the wake, so the body must be placed from its transform:
  // neither (0, 5, 0), where it went to rest, nor (29, 5, 0), where the last tick saw it, will do.
  carrier->transform().SetPosition(at);
  c.wake(*this, carrier, at);
  Tick();
  EXPECT_EQ(world->restingBodyCount(), 0u) << c.name;
  c.check(*this, carrier, at);
}

GameObject* MakeBall(Scene& s, const std::string& name, Vec3 pos) {
  GameObject* ball = s.CreateObject(name);
  ball->transform().SetLocalPosition(pos);
  ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
  ball->AddComponent<Rigidbody>();
  return ball;
}

INSTANTIATE_TEST_SUITE_P(
    Wakers, RestingKinematic,
    ::testing::Values(
        WakeCase{"TriggerJoins",
                 [](PhysicsTest& fixture, GameObject* body, Vec3 at) {
                   Scene& s = static_cast<RestingKinematic&>(fixture).Scn();
                   GameObject* zone = s.CreateObject("zone", &body->transform());
                   auto* sc = zone->AddComponent<SphereCollider>();
                   sc->SetRadius(1.0f);
                   sc->SetTrigger(true);
                   // The ball starts 0.5 above the centre of a zone of radius 1, so they overlap
                   // from the first step. Only the ball has a Recorder, hence the single call
                   // expected below.
                   MakeBall(s, "ball", at + Vec3(0, 0.5f, 0))->AddComponent<Recorder>();
                 },
                 [](PhysicsTest& fixture, GameObject*, Vec3) {
                   // A second tick with the ball still inside the zone must not add another call.
                   static_cast<RestingKinematic&>(fixture).Scn().Tick(Time::kTickSeconds, false);
                   EXPECT_EQ(Calls(), (Strings{"ball:trigger:zone"}));
                 }},
        WakeCase{"SolidColliderJoins",
                 [](PhysicsTest& fixture, GameObject* body, Vec3 at) {
                   Scene& s = static_cast<RestingKinematic&>(fixture).Scn();
                   body->AddComponent<BoxCollider>()->SetSize(Vec3(2, 0.5f, 2));
                   MakeBall(s, "ball", at + Vec3(0, 1.5f, 0));
                 },
                 [](PhysicsTest& fixture, GameObject*, Vec3 at) {
                   Scene& s = static_cast<RestingKinematic&>(fixture).Scn();
                   for (int i = 0; i < 90; ++i) s.Tick(Time::kTickSeconds, false);
                   // The plate is 0.5 thick, so its top is 0.25 above the body's origin, and the
                   // ball's radius adds another 0.25.
                   EXPECT_NEAR(s.Find("ball")->transform().position().y, at.y + 0.5f, 0.05f);  // on its top face
                 }},
        WakeCase{"TurnsDynamic",
                 [](PhysicsTest&, GameObject* body, Vec3) {
                   body->AddComponent<SphereCollider>()->SetRadius(0.5f);
                   body->GetComponent<Rigidbody>()->SetKinematic(false);
                   // The jumps made by hand, the last one 11 m long, must not turn into speed when
                   // the body becomes dynamic.
                   EXPECT_EQ(body->GetComponent<Rigidbody>()->velocity(), Vec3(0.0f));  // from rest
                 },
                 [](PhysicsTest&, GameObject* body, Vec3 at) {
                   const Vec3 p = body->transform().position();
                   EXPECT_NEAR(p.x, at.x, 1e-4f);
                   EXPECT_LT(p.y, at.y);
                   // One tick of fall from rest is only a few millimetres; a larger drop would
                   // mean leftover speed or a wrong starting place.
                   EXPECT_GT(p.y, at.y - 0.05f);
                 }},
        WakeCase{"JointJoins",
                 [](PhysicsTest& fixture, GameObject* body, Vec3 at) {
                   Scene& s = static_cast<RestingKinematic&>(fixture).Scn();
                   GameObject* bob = MakeBall(s, "bob", at + Vec3(1.5f, 0, 0));
                   bob->AddComponent<HingeJoint>()->SetConnectedBody(body->GetComponent<Rigidbody>());
                 },
                 [](PhysicsTest& fixture, GameObject*, Vec3 at) {
                   Scene& s = static_cast<RestingKinematic&>(fixture).Scn();
                   // Four seconds of swinging; a joint tied to the carrier's old place would leave
                   // the bob many metres from here.
                   for (int i = 0; i < 240; ++i) s.Tick(Time::kTickSeconds, false);
                   // It swings about the carrier where it now is, never farther than it began.
                   EXPECT_LT(glm::length(s.Find("bob")->transform().position() - at), 1.6f);
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(Bodies, AKinematicBodyRestsAgainWhenItsLastColliderLeaves) {
  GameObject* carrier = Object("carrier", Vec3(0, 5, 0));
  Body(carrier, true);
  auto* box = carrier->AddComponent<BoxCollider>();
  Tick();
  EXPECT_EQ(world->restingBodyCount(), 0u);
  // Switching the collider off leaves the body with nothing to collide, and the next tick puts it
  // back to rest.
  box->SetEnabled(false);
  Tick();
  EXPECT_EQ(world->restingBodyCount(), 1u);
  // A resting body is met by nothing.
  EXPECT_FALSE(world->Raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), 20.0f).has_value());
  // Moved while at rest and switched off, so the box has to come back at x = 8, not where it was
  // disabled.
  carrier->transform().SetPosition(Vec3(8, 5, 0));
  box->SetEnabled(true);
  Tick();
  EXPECT_EQ(world->restingBodyCount(), 0u);
  auto hit = world->Raycast(Vec3(8, 10, 0), Vec3(0, -1, 0), 20.0f);
  ASSERT_TRUE(hit.has_value());
  // The box has its default size, and the expected hit is its top face, half a unit above the
  // carrier's height of 5.
  EXPECT_NEAR(hit->point.y, 5.5f, 0.05f);
}

}  // namespace
}  // namespace updraft::test
