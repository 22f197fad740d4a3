// The racer's visual attachments and animation: the glider, the boost jet,
// the crown, the animator's parameters, the random variants and the
// ragdoll cross-fade.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LandingKit.h"
#include "engine/render/RenderSystem.h"
#include "engine/anim/Anim.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "game/characters/AnimatorDraft.h"
#include "game/characters/BoostJetBehaviour.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/CharacterRagdoll.h"
#include "game/characters/CrownBehaviour.h"
#include "game/characters/GliderBehaviour.h"
#include "game/characters/RagdollAnimator.h"

namespace updraft::game {
namespace {

using testing_kit::LandingTest;
using testing_kit::RaceTest;

// Racers are dressed with gliders, jets, crowns, animators and ragdoll faders built in code, then
// driven by state changes, raised events and ticks while the tests read the parts' fields. The
// fixtures register the components first and wire references before a part is initialised or
// switched on, because several parts subscribe or show their state at that moment. Animator
// controllers come from short JSON texts holding just the parameters and states a test needs. Some
// switches and hooks are static and outlive a single object, so tests that turn effects stepping
// off turn it on again.
std::shared_ptr<AnimatorController> Controller(const char* json) {
  return AnimatorController::Parse(Json::parse(json), "test controller");
}

// ---------------------------------------------------------------------------
// Glider
// ---------------------------------------------------------------------------
class GliderTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    RegisterRenderComponents();
    RegisterAnimComponents();
  }
  // A glider on a racer: constraints to the racer, a body, a model with a
  // box collider, and two trails.
  GliderBehaviour* MakeGlider(CharacterBehaviour& racer) {
    GameObject* go = scene->CreateObject("Glider", &racer.transform());
    auto* glider = go->AddComponent<GliderBehaviour>();
    glider->body = go->AddComponent<Rigidbody>();
    auto* position = go->AddComponent<PositionConstraint>();
    auto* rotation = go->AddComponent<RotationConstraint>();
    position->source = &racer.transform();
    rotation->source = &racer.transform();
    glider->positionConstraint = position;
    glider->rotationConstraint = rotation;
    GameObject* model = MakeModel("Model", &go->transform());
    glider->mesh = model;
    // The collider belongs to the model, not to the glider object, so a change of model also has
    // to change this reference.
    glider->col = model->GetComponent<Collider>();
    for (const char* name : {"Trail L", "Trail R"})
      glider->trails.emplace_back(scene->CreateObject(name, &go->transform())->AddComponent<TrailRenderer>());
    // Comes last, after body, constraints, model, collider and trails are wired. The tests expect
    // the attached state straight after it, with no tick in between.
    glider->Initialize();
    return glider;
  }
  // With a null parent the model becomes a root object, which is how a replacement model is made
  // for SetMesh.
  GameObject* MakeModel(const char* name, Transform* parent) {
    GameObject* model = scene->CreateObject(name, parent);
    model->AddComponent<BoxCollider>()->SetSize({3, 0.1f, 1});
    return model;
  }
};

TEST_F(GliderTest, TrailsStayTheirLengthAtAnySpeed) {
  CharacterBehaviour* racer = MakeRacer();
  GliderBehaviour* glider = MakeGlider(*racer);
  struct Case {
    float speed;
    float lifetime;  // expected after the call
  };
  // Speeds of 0 or less leave the trails as they were.
  const Case cases[] = {{24.0f, 0.4f}, {12.0f, 0.8f}, {0.0f, 0.8f}, {-3.0f, 0.8f}, {48.0f, 0.2f}};
  // Speed times lifetime stays 9.6 m: 24 * 0.4, 12 * 0.8 and 48 * 0.2. The cases share one glider
  // and depend on their order, since the speeds 0 and -3 must keep the 0.8 that the speed of 12
  // left behind.
  for (const Case& c : cases) {
    glider->UpdateSpeed(c.speed);
    for (auto& trail : glider->trails) EXPECT_FLOAT_EQ(trail->time, c.lifetime) << "speed " << c.speed;
  }
}

TEST_F(GliderTest, AttachedFollowsTheRacerDetachedFallsWithTheRacersLevelVelocity) {
  CharacterBehaviour* racer = MakeRacer();
  GliderBehaviour* glider = MakeGlider(*racer);
  // Attached: constraints on, collider off, a kinematic body without gravity,
  // kept out of the physics world (it has nothing to collide with).
  EXPECT_TRUE(glider->positionConstraint->constraintActive);
  EXPECT_TRUE(glider->rotationConstraint->constraintActive);
  EXPECT_FALSE(glider->col->enabled());
  EXPECT_TRUE(glider->body->isKinematic());
  EXPECT_FALSE(glider->body->useGravity());
  EXPECT_FALSE(glider->body->inWorld());
  EXPECT_FALSE(glider->col->inWorld());

  racer->transform().SetPosition({5, 10, 0});
  // Read after the racer has moved, so it is the place the glider hangs at when it is let go.
  // Detaching must keep this world position although the parent goes away.
  const Vec3 before = glider->transform().position();
  glider->Detach({10, -5, 2});
  EXPECT_EQ(glider->transform().parent(), nullptr);
  EXPECT_EQ(glider->transform().position(), before);
  EXPECT_FALSE(glider->positionConstraint->constraintActive);
  EXPECT_FALSE(glider->rotationConstraint->constraintActive);
  EXPECT_TRUE(glider->col->enabled());
  EXPECT_FALSE(glider->body->isKinematic());
  EXPECT_TRUE(glider->body->useGravity());
  // The racer's fall of -5 is dropped and only the level part is kept, so the glider starts
  // falling from rest.
  EXPECT_EQ(glider->body->velocity(), Vec3(10, 0, 2));
  // Free, it is a body in the world carrying its model's collider, and falls.
  EXPECT_TRUE(glider->body->inWorld());
  EXPECT_TRUE(glider->col->inWorld());
  // The collider sits on the child model, yet it has to belong to the glider's body for the two to
  // move as one.
  EXPECT_EQ(glider->col->attachedRigidbody(), glider->body.get());
  TickFor(0.5f);
  EXPECT_LT(glider->transform().position().y, before.y - 0.5f);
  // At 10 m/s the glider covers about 5 m in half a second; the bound of 4 leaves room for
  // stepping and drag.
  EXPECT_GT(glider->transform().position().x, before.x + 4.0f);
}

TEST_F(GliderTest, SetMeshSwapsTheModelAndKeepsTheCollidersSwitch) {
  CharacterBehaviour* racer = MakeRacer();
  GliderBehaviour* glider = MakeGlider(*racer);
  int effects = 0;
  // Static so that the lambda below can read it without capturing anything.
  static GameObject* effect = nullptr;
  effect = scene->CreateObject("Change Effect");
  GliderBehaviour::changeGliderParticle = [] { return static_cast<const GameObject*>(effect); };
  GameObject* newModel = MakeModel("Wide", nullptr);
  // Placed well away from the glider, so that the check for a zero local position shows that the
  // swap moved the model into place.
  newModel->transform().SetPosition({40, 3, 1});
  GameObject* old = glider->mesh.get();

  glider->SetMesh(newModel, false);
  EXPECT_TRUE(old->IsDestroyed());
  ASSERT_NE(glider->mesh.get(), old);
  EXPECT_EQ(glider->mesh->transform().parent(), &glider->transform());
  EXPECT_EQ(glider->mesh->transform().localPosition(), Vec3(0.0f));
  ASSERT_TRUE(glider->col);
  // The collider reference must have followed the swap; the old one went with the destroyed model.
  EXPECT_EQ(&glider->col->gameObject(), glider->mesh.get());
  EXPECT_FALSE(glider->col->enabled()) << "an attached glider's collider stays off";
  // The effect object made above is itself a root of this name, so a count of 1 means that no copy
  // was spawned.
  for (GameObject* root : scene->Roots()) effects += root->name == "Change Effect" && !root->IsDestroyed() ? 1 : 0;
  EXPECT_EQ(effects, 1) << "no change effect without changeGlider";

  // With changeGlider the theme's effect plays at the racer.
  glider->SetMesh(newModel, true);
  effects = 0;
  bool atRacer = false;
  for (GameObject* root : scene->Roots()) {
    // Leaves out the source effect, so that this time only spawned copies are counted.
    if (root->name != "Change Effect" || root == effect) continue;
    ++effects;
    atRacer = root->transform().position() == racer->transform().position();
  }
  EXPECT_EQ(effects, 1);
  EXPECT_TRUE(atRacer);
}

// ---------------------------------------------------------------------------
// Boost jet
// ---------------------------------------------------------------------------
TEST_F(GliderTest, BoostJetEmitsInProportionToBoostProgress) {
  CharacterBehaviour* racer = MakeRacer();
  GameObject* go = scene->CreateObject("Jet");
  // Kept inactive while it is wired, so that the racer and the particle list are in place when
  // activation subscribes.
  go->SetActive(false);
  auto* jet = go->AddComponent<BoostJetBehaviour>();
  jet->targetBehaviour = racer;
  auto* perSecond = scene->CreateObject("Flame", &go->transform())->AddComponent<ParticleSystem>();
  auto* perMetre = scene->CreateObject("Sparks", &go->transform())->AddComponent<ParticleSystem>();
  // The number is the rate at full boost, and the flag chooses emission per distance instead of
  // per time. The last entry has no particle system, and an update has to pass over it.
  jet->particles = {{perSecond, 40.0f, false}, {perMetre, 40.0f, true}, {nullptr, 40.0f, false}};
  go->SetActive(true);  // subscribes, and shows the racer's progress at once (none yet)
  EXPECT_FLOAT_EQ(perSecond->emission.rateOverTime, 0.0f);

  struct Case {
    float progress, perSecond, perMetre;
  };
  const Case cases[] = {{0.5f, 20.0f, 20.0f}, {1.0f, 40.0f, 40.0f}, {0.0f, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    // Raised by hand, so no real boost is needed. At progress 0.5 a full rate of 40 gives 20, on
    // the chosen rate only; the other one stays at 0.
    racer->OnUpdateBoost.Raise(c.progress);
    EXPECT_FLOAT_EQ(perSecond->emission.rateOverTime, c.perSecond);
    EXPECT_FLOAT_EQ(perSecond->emission.rateOverDistance, 0.0f);
    EXPECT_FLOAT_EQ(perMetre->emission.rateOverDistance, c.perMetre);
    EXPECT_FLOAT_EQ(perMetre->emission.rateOverTime, 0.0f);
  }
  // Disabled, it no longer follows the racer.
  go->SetActive(false);
  // The last progress heard was 0, so a jet still listening would now jump to 40.
  racer->OnUpdateBoost.Raise(1.0f);
  EXPECT_FLOAT_EQ(perSecond->emission.rateOverTime, 0.0f);
}

// ---------------------------------------------------------------------------
// Crown
// ---------------------------------------------------------------------------
constexpr const char* kEnableController = R"({
  "parameters": [{"name": "Enable", "type": "Bool"}],
  "defaultState": "Hidden", "states": [{"name": "Hidden"}], "transitions": []})";

class CrownTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    RegisterAnimComponents();
  }
  CrownBehaviour* MakeCrown(CharacterBehaviour& racer, bool authoredOn = false) {
    GameObject* go = scene->CreateObject("Crown", &racer.transform());
    // Inactive until all references are set, because activation is what shows the crown and
    // subscribes it to the racer.
    go->SetActive(false);
    auto* animator = go->AddComponent<Animator>();
    animator->SetController(Controller(kEnableController));
    auto* crown = go->AddComponent<CrownBehaviour>();
    // Off by default, so a crown found enabled after MakeCrown was switched on by its own start
    // and not by the setup.
    crown->SetEnabled(authoredOn);
    crown->character = &racer;
    crown->animator = animator;
    crown->gliderPivot = &scene->CreateObject("Glider", &racer.transform())->transform();
    crown->gliderOffset = {0, 1, 0};
    crown->characterPivot = &scene->CreateObject("Head", &racer.transform())->transform();
    crown->characterOffset = {1, 1, 0};
    go->SetActive(true);
    return crown;
  }
  // The number of listeners on the racer's state event, which shows a double subscription or one
  // left behind.
  static size_t Listeners(CharacterBehaviour& racer) { return racer.OnChangeBehaviour.Count(); }
};

TEST_F(CrownTest, ShownOnceOnCreationAndSubscribedOnce) {
  CharacterBehaviour* racer = MakeRacer();
  // Taken before the crown exists, as other parts of the racer may already be listening.
  const size_t before = Listeners(*racer);
  LogCapture log;
  CrownBehaviour* crown = MakeCrown(*racer);
  EXPECT_TRUE(crown->enabled());
  EXPECT_TRUE(crown->animator->GetBool("Enable"));
  EXPECT_EQ(Listeners(*racer), before + 1);
  crown->SetActive(true);
  EXPECT_EQ(Listeners(*racer), before + 1) << "a second SetActive(true) subscribes nothing";
  // Two requests to show the crown leave one log line: the second changes nothing and so reports
  // nothing.
  EXPECT_EQ(log.Count("Set Crown => True"), 1);

  crown->SetActive(false);
  EXPECT_FALSE(crown->enabled());
  EXPECT_FALSE(crown->animator->GetBool("Enable"));
  // Hiding the crown also takes its listener away and brings the count back to where it began.
  EXPECT_EQ(Listeners(*racer), before);
  EXPECT_EQ(log.Count("Set Crown => False"), 1);
}

TEST_F(CrownTest, OnlyTheUsersCrownIsLogged) {
  CharacterBehaviour* rival = MakeRacer("Rival");
  // The line index tells rivals from the user. The racer in the test above keeps its default line
  // and is logged.
  rival->lineIndex = 2;
  LogCapture log;
  MakeCrown(*rival)->SetActive(false);
  EXPECT_EQ(log.Count("Set Crown"), 0);
}

TEST_F(CrownTest, TheLeaderLosesItsCrownAtACrash) {
  CharacterBehaviour* racer = MakeRacer();
  CrownBehaviour* crown = MakeCrown(*racer);
  racer->SetBehaviourState(CharacterState::Running);
  // Shows that a mere change of state keeps the crown, so that its loss below is due to the crash.
  ASSERT_TRUE(crown->enabled());
  racer->SetBehaviourState(CharacterState::Die);
  EXPECT_FALSE(crown->enabled());
  EXPECT_FALSE(crown->animator->GetBool("Enable"));
}

// Only seen: a run that draws nothing (the simulator's races) leaves it put.
TEST_F(CrownTest, StaysPutInARunThatDrawsNothing) {
  CharacterBehaviour* racer = MakeRacer();
  CrownBehaviour* crown = MakeCrown(*racer);
  // At such speeds one frame is enough to reach the goal, so a crown that stays put does so
  // because it is not stepped.
  crown->offsetSpeed = crown->scaleSpeed = 1000.0f;
  racer->SetBehaviourState(CharacterState::Flying);
  // A marker position far from where the crown rides, so that any update would show.
  crown->transform().SetLocalPosition(Vec3(0, -7, 0));
  RenderSystem::SetEffectsStepped(false);
  Tick();
  EXPECT_EQ(crown->transform().localPosition(), Vec3(0, -7, 0));
  // Does two jobs: it lets the next tick move the crown, and it puts the static switch back for
  // later tests.
  RenderSystem::SetEffectsStepped(true);
  Tick();
  EXPECT_NE(crown->transform().localPosition(), Vec3(0, -7, 0));
}

// Its model is only ever drawn: a run that draws nothing poses it on demand
// (nobody asks), a drawn one every frame again.
TEST_F(CrownTest, ItsModelIsPosedEveryFrameOnlyInADrawnRun) {
  CharacterBehaviour* racer = MakeRacer();
  CrownBehaviour* crown = MakeCrown(*racer);
  racer->crown = crown;
  // Goes off, on and off again to show that the choice is made anew each time and not just once at
  // the start.
  for (bool drawn : {false, true, false}) {
    RenderSystem::SetEffectsStepped(drawn);
    Tick();
    EXPECT_EQ(crown->animator->poseOnDemand(), !drawn) << (drawn ? "drawn" : "not drawn");
  }
  // The last pass leaves the static switch off, so it is turned on again here.
  RenderSystem::SetEffectsStepped(true);
}

TEST_F(CrownTest, RidesTheGliderUprightThenStandsOnTheHeadAlongItsOffset) {
  CharacterBehaviour* racer = MakeRacer();
  CrownBehaviour* crown = MakeCrown(*racer);
  crown->offsetSpeed = crown->scaleSpeed = 1000.0f;  // no smoothing: straight to the goal
  racer->SetBehaviourState(CharacterState::Flying);
  Tick();
  const Transform& glider = *crown->gliderPivot;
  // The goal is the pivot's position plus the offset turned with the pivot, here one metre along
  // the glider's own up.
  EXPECT_NEAR(glm::distance(crown->transform().position(), glider.position() + math::Rotate(glider.rotation(), Vec3(0, 1, 0))), 0.0f, 1e-4f);
  // Only the position follows the glider's turn; the crown itself keeps the world's upright.
  EXPECT_NEAR(math::Angle(crown->transform().rotation(), Quat(1, 0, 0, 0)), 0.0f, 0.01f);
  EXPECT_NEAR(crown->transform().localScale().x, 1.0f, 1e-5f);

  racer->SetBehaviourState(CharacterState::Celebration);
  Tick();
  const Transform& head = *crown->characterPivot;
  // On the head the offset also sets the crown's up direction. With an unturned head, the offset
  // (1, 1, 0) leans the crown 45 degrees to the side.
  const Vec3 along = math::Rotate(head.rotation(), crown->characterOffset);
  EXPECT_NEAR(glm::distance(crown->transform().position(), head.position() + along), 0.0f, 1e-4f);
  EXPECT_NEAR(math::Angle(math::Up(crown->transform().rotation()), along), 0.0f, 0.05f);

  // With no offset there is no line to stand on: the crown keeps its turn.
  const Quat turned = crown->transform().rotation();
  // The set offset, the one being aimed for and the current one are all cleared, so that no
  // remainder gives the crown a direction to stand along.
  crown->characterOffset = crown->targetOffset = Vec3(0.0f);
  crown->offset = Vec3(0.0f);
  Tick();
  EXPECT_NEAR(math::Angle(crown->transform().rotation(), turned), 0.0f, 0.01f);
  EXPECT_LT(glm::distance(crown->transform().position(), head.position()), 1e-5f);
}

// ---------------------------------------------------------------------------
// Animator parameters
// ---------------------------------------------------------------------------
constexpr const char* kRaceController = R"({
  "parameters": [{"name": "Running", "type": "Bool"}, {"name": "Flying", "type": "Trigger"}],
  "defaultState": "Idle", "states": [{"name": "Idle"}], "transitions": []})";
// Victory and Celebrate are separate switches, because a racer can earn both at once.
constexpr const char* kGameoverController = R"({
  "parameters": [{"name": "Celebrate", "type": "Bool"}, {"name": "Victory", "type": "Bool"}],
  "defaultState": "Land", "states": [{"name": "Land"}], "transitions": []})";

class CharacterAnimatorTest : public LandingTest {
 protected:
  void SetUp() override {
    LandingTest::SetUp();
    RegisterAnimComponents();
  }
  CharacterAnimator* Dress(CharacterBehaviour& racer) {
    auto* body = scene->CreateObject("Body", &racer.transform())->AddComponent<Animator>();
    body->SetController(Controller(kRaceController));
    GameObject* poseObject = scene->CreateObject("Gameover Body", &racer.transform());
    // The end pose starts hidden; the celebration shows it and hides the racing body in its place.
    poseObject->SetActive(false);
    auto* pose = poseObject->AddComponent<Animator>();
    pose->SetController(Controller(kGameoverController));
    auto* a = racer.gameObject().AddComponent<CharacterAnimator>();
    a->animator = body;
    a->gameoverAnimator = pose;
    // State changes made before this tick would go unheard, so tests change the state only after
    // Dress returns.
    Tick();  // subscribes at Start
    return a;
  }
};

TEST_F(CharacterAnimatorTest, RaceStatesDriveTheBody) {
  CharacterBehaviour* racer = MakeRacer();
  CharacterAnimator* a = Dress(*racer);
  // Dress never sets this reference: the animator finds the racer on its own object.
  EXPECT_EQ(a->character.get(), racer);
  Animator& body = *a->animator;
  racer->SetBehaviourState(CharacterState::Running);
  EXPECT_TRUE(body.GetBool("Running"));
  racer->SetBehaviourState(CharacterState::Idle);
  EXPECT_FALSE(body.GetBool("Running"));
  racer->SetBehaviourState(CharacterState::TakeOff);
  EXPECT_TRUE(body.GetBool("Flying"));  // a trigger reads as set until used
  racer->SetBehaviourState(CharacterState::Die);
  // A crash stops the racing animator and brings up no end pose.
  EXPECT_FALSE(body.enabled());
  EXPECT_FALSE(a->gameoverAnimator->gameObject().activeSelf());
}

TEST_F(CharacterAnimatorTest, VictoryForTheWinnerCelebrationForTheBestLandings) {
  // Laid out first, because the landing region is worked out from where the racer stands on the
  // strip.
  MakeStrip();
  struct Case {
    AirstripRegionType region;
    float x;  // where the racer touches down
    int32_t placing;
    bool victory, celebrate;
  };
  const Case cases[] = {
      {AirstripRegionType::Good, 140.0f, 0, true, false},
      {AirstripRegionType::Perfect, 170.0f, 1, false, true},
      {AirstripRegionType::Bad, 120.0f, 2, false, false},
      {AirstripRegionType::Perfect, 170.0f, 0, true, true},
  };
  // Placing 0 alone decides Victory and the Perfect region alone decides Celebrate. So first place
  // on Good gives only the one, second place on Perfect only the other, and first place on Perfect
  // gives both.
  for (const Case& c : cases) {
    CharacterBehaviour* racer = MakeLander({c.x, 1.0f, 0.0f});
    CharacterAnimator* a = Dress(*racer);
    // Replaces the placing lookup for this case, with the number copied into the lambda. It must
    // be in place before the celebration state, which asks for it.
    CharacterAnimator::placingOf = [p = c.placing](int32_t) { return p; };
    // Confirms that the chosen x really lies in the region, so that a changed strip fails here and
    // not in the pose checks.
    ASSERT_EQ(racer->GetLandingRegion(), c.region);
    racer->SetBehaviourState(CharacterState::Celebration);
    EXPECT_FALSE(a->animator->gameObject().activeSelf());
    ASSERT_TRUE(a->gameoverAnimator->gameObject().activeSelf());
    EXPECT_EQ(a->gameoverAnimator->GetBool("Victory"), c.victory) << ToString(c.region) << " placing " << c.placing;
    EXPECT_EQ(a->gameoverAnimator->GetBool("Celebrate"), c.celebrate) << ToString(c.region) << " placing " << c.placing;
    // Destroyed and ticked away, so that the next case starts without the former racer.
    scene->Destroy(&racer->gameObject());
    Tick();
  }
}

// ---------------------------------------------------------------------------
// Random variants
// ---------------------------------------------------------------------------
// The state hooks and the cross-fade need only the animation components.
class PoseTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    RegisterAnimComponents();
  }
};

TEST_F(PoseTest, DraftsPickAVariantOnEnteringTheirState) {
  // Registered before the controllers below are parsed, as their states name these hooks by type.
  RegisterAnimatorDrafts();
  struct Case {
    const char* hook;
    int maxCount;
    const char* key;
    std::vector<float> allowed;  // values the parameter may take; empty: stays at its default 7
  };
  const Case cases[] = {
      {"AnimatorDraftInt", 1, "Variant", {0}},
      {"AnimatorDraftInt", 3, "Variant", {0, 1, 2}},
      {"AnimatorDraftFloat", 3, "Blend", {0.0f, 0.5f, 1.0f}},
      {"AnimatorDraftFloat", 1, "Blend", {0.0f}},
      {"AnimatorDraftInt", 0, "Variant", {}},
      {"AnimatorDraftFloat", 2, "", {}},
  };
  // A fixed seed makes the draws repeat. With three even variants, 40 draws miss one less than
  // once in a million runs.
  Random::InitState(5);
  // Whole numbers run from 0 to maxCount - 1, while floats spread evenly over 0 to 1, so 3 gives
  // 0, 0.5 and 1. A count of 1 gives 0 and must not divide by maxCount - 1. A count of 0 or an
  // empty key leaves the parameter at 7.
  for (const Case& c : cases) {
    // Doubled braces are the formatter's way to write a single one; the three plain pairs take the
    // hook, the count and the key. The transition to itself lets each trigger enter Pick again, so
    // that the hook draws each time.
    const std::string json = fmt::format(R"({{
      "parameters": [{{"name": "Variant", "type": "Int", "default": 7}},
                     {{"name": "Blend", "type": "Float", "default": 7}}, {{"name": "Go", "type": "Trigger"}}],
      "defaultState": "Wait",
      "states": [{{"name": "Wait"}}, {{"name": "Pick", "hooks": [{{"type": "{}", "maxCount": {}, "animationKey": "{}"}}]}}],
      "transitions": [{{"from": "Any", "to": "Pick", "canTransitionToSelf": true,
                        "conditions": [{{"mode": "If", "parameter": "Go"}}]}}]}})",
                                         c.hook, c.maxCount, c.key);
    auto* animator = scene->CreateObject("Pose")->AddComponent<Animator>();
    animator->SetController(Controller(json.c_str()));
    std::vector<float> seen;
    for (int i = 0; i < 40; ++i) {
      animator->SetTrigger("Go");
      animator->Step(0.1f);
      const bool isInt = std::string(c.hook) == "AnimatorDraftInt";
      // With an empty key there is no parameter to name, so the one of matching type is read to
      // show that it was left alone.
      const std::string key = c.key[0] ? c.key : (isInt ? "Variant" : "Blend");
      const float value = isInt ? static_cast<float>(animator->GetInteger(key)) : animator->GetFloat(key);
      // Gathers distinct values only; sorted afterwards, they are compared as a set, whatever
      // order the draws came in.
      if (std::find(seen.begin(), seen.end(), value) == seen.end()) seen.push_back(value);
    }
    std::sort(seen.begin(), seen.end());
    const std::vector<float> expected = c.allowed.empty() ? std::vector<float>{7.0f} : c.allowed;
    EXPECT_EQ(seen, expected) << c.hook << " maxCount " << c.maxCount;
  }
}

// ---------------------------------------------------------------------------
// Ragdoll cross-fade
// ---------------------------------------------------------------------------
// Stands for an animation: turns its bone to the same pose every frame.
class PoseBone : public Component {
  UPDRAFT_COMPONENT(PoseBone)
 public:
  Quat pose{1, 0, 0, 0};
  // Overwrites the bone every frame, as an animation does, so the fade has to lay its blend over
  // this pose each frame to be seen.
  void Update() override { transform().SetRotation(pose); }
};

TEST_F(PoseTest, CrossFadeIsHalfWayAfterHalfItsTimeAndCallsBackOnce) {
  GameObject* root = scene->CreateObject("Body");
  auto* ragdoll = root->AddComponent<CharacterRagdoll>();
  auto* fader = root->AddComponent<RagdollAnimator>();
  // Off until a fade is asked for; CrossFadeAnimation has to switch it on.
  fader->SetEnabled(false);
  auto* bone = scene->CreateObject("Arm", &root->transform())->AddComponent<PoseBone>();
  bone->pose = math::AngleAxis(90.0f, {0, 1, 0});  // the animation's pose; the captured one is upright
  Tick();
  // Set after the tick, because the bone's update would have turned it back to 90 degrees. This is
  // the pose the fade captures as its start.
  bone->transform().SetRotation(Quat(1, 0, 0, 0));  // where the ragdoll left it

  int calls = 0;
  float calledAt = -1.0f;
  const float start = Time::time();
  fader->CrossFadeAnimation(2.0f, *ragdoll, [&] {
    ++calls;
    calledAt = Time::time();
  });
  EXPECT_TRUE(fader->enabled());
  // Two parts: the body itself and its arm.
  ASSERT_EQ(fader->ragdollParts.size(), 2u);
  EXPECT_FLOAT_EQ(fader->endTime - fader->startTime, 2.0f);

  // Holds the time of the frame before the latest tick. With the time of the call it proves that
  // the callback came on the first frame past the end and not a later one.
  float previous = Time::time();
  while (Time::time() - start < 1.0f - 1e-4f) Tick();
  // Half of the 90 degrees between the captured pose and the animation's. The half degree of slack
  // covers a frame that does not fall exactly on 1 s.
  EXPECT_NEAR(math::Angle(bone->transform().rotation(), Quat(1, 0, 0, 0)), 45.0f, 0.5f) << "half-way after 1 s";
  // Gives up at 3 s, so a callback that never comes fails the next check and does not hang the
  // test.
  while (calls == 0 && Time::time() - start < 3.0f) {
    previous = Time::time();
    Tick();
  }
  ASSERT_EQ(calls, 1);
  // The small margin takes up rounding in the summed frame times.
  EXPECT_GE(calledAt, start + 2.0f - 1e-4f);
  EXPECT_LT(previous, start + 2.0f - 1e-4f) << "called on the first frame at or after 2 s";
  EXPECT_FALSE(fader->enabled());
  EXPECT_TRUE(fader->ragdollParts.empty());
  TickFor(0.5f);
  // Further frames must not call back again, since the fader has switched itself off and let its
  // parts go.
  EXPECT_EQ(calls, 1);
  // With the fade over, the animation alone sets the bone, at its full 90 degrees.
  EXPECT_NEAR(math::Angle(bone->transform().rotation(), bone->pose), 0.0f, 0.01f);
}

TEST_F(PoseTest, ACrossFadeOfNoTimeEndsAtTheFirstFrame) {
  GameObject* root = scene->CreateObject("Body");
  auto* ragdoll = root->AddComponent<CharacterRagdoll>();
  auto* fader = root->AddComponent<RagdollAnimator>();
  int calls = 0;
  fader->CrossFadeAnimation(0.0f, *ragdoll, [&] { ++calls; });
  // Start and end times are equal here, so there is no span to divide by. The fade has to count as
  // complete on its first frame, call back once and switch itself off.
  Tick();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(fader->enabled());
}

}  // namespace
}  // namespace updraft::game
