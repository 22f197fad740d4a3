/*
 * A fixture gives each test a new active scene with its physics world, and its helpers fill that
 * scene with colliders and bodies. Recorders append to one process-wide list, which the fixture
 * constructor empties, so a test reads what happened since its own start. Building objects
 * simulates nothing; a test calls Tick, or steps the world itself, before it looks at motion or
 * contacts. The scene owns everything the helpers return, so those pointers last no longer than
 * their objects.
 */
#pragma once
// Builders and a call recorder for the physics tests: every collision and
// trigger call lands in one list as "receiver:kind:other", so a test compares
// the whole sequence at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace updraft::test {

// The function is inline, so its static list is one object shared by all test files that include
// this header.
inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class Recorder : public Component {
  UPDRAFT_COMPONENT(Recorder)
 public:
  // Both hooks run after the call is recorded, so the line is in the list whatever the hook then
  // does to the scene.
  std::function<void(Recorder&, const Collision&)> onCollision;
  std::function<void(Recorder&, Collider&)> onTrigger;
  std::vector<Collision> collisions;

  void OnCollisionEnter(const Collision& c) override {
    Calls().push_back(gameObject().name + ":collision:" + c.gameObject->name);
    collisions.push_back(c);
    if (onCollision) onCollision(*this, c);
  }
  void OnTriggerEnter(Collider& other) override {
    Calls().push_back(gameObject().name + ":trigger:" + other.gameObject().name);
    if (onTrigger) onTrigger(*this, other);
  }
};

// Sets its body's velocity every frame, as the racers do.
class VelocityDriver : public Component {
  UPDRAFT_COMPONENT(VelocityDriver)
 public:
  Vec3 velocity{0.0f};
  void Update() override {
    // The body is looked up on each update, so a driver without a Rigidbody does nothing.
    if (auto* rb = GetComponent<Rigidbody>()) rb->SetVelocity(velocity);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    StaticState::ResetAll();
    Calls().clear();
    scene = std::make_unique<Scene>();
    Scene::SetActive(scene.get());
    world = &scene->GetOrAddSystem<PhysicsWorld>();
  }
  // The scene goes first, so its objects are torn down before the static state they may use is
  // reset.
  ~PhysicsTest() override {
    scene.reset();
    StaticState::ResetAll();
  }

  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) scene->Tick(Time::kTickSeconds, false);
  }

  // The position is local: with a parent it is an offset from that parent.
  GameObject* Object(const std::string& name, Vec3 pos = Vec3(0.0f), Transform* parent = nullptr) {
    GameObject* go = scene->CreateObject(name, parent);
    go->transform().SetLocalPosition(pos);
    return go;
  }
  GameObject* Box(const std::string& name, Vec3 pos, Vec3 size, bool trigger = false, Transform* parent = nullptr) {
    GameObject* go = Object(name, pos, parent);
    auto* b = go->AddComponent<BoxCollider>();
    b->SetSize(size);
    b->SetTrigger(trigger);
    return go;
  }
  GameObject* Sphere(const std::string& name, Vec3 pos, float radius, bool trigger = false,
                     Transform* parent = nullptr) {
    GameObject* go = Object(name, pos, parent);
    auto* s = go->AddComponent<SphereCollider>();
    s->SetRadius(radius);
    s->SetTrigger(trigger);
    return go;
  }
  static Recorder* Record(GameObject* go) { return go->AddComponent<Recorder>(); }
  static Rigidbody* Body(GameObject* go, bool kinematic = false) {
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetKinematic(kinematic);
    return rb;
  }
  // A racer-like body: gravity off, rotation frozen, velocity set every frame.
  static Rigidbody* Driven(GameObject* go, Vec3 velocity) {
    auto* rb = Body(go);
    rb->SetUseGravity(false);
    rb->SetFreezeRotation(true);
    go->AddComponent<VelocityDriver>()->velocity = velocity;
    return rb;
  }

  std::unique_ptr<Scene> scene;
  // Borrowed from the scene, and dangling once the scene is reset.
  PhysicsWorld* world = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace updraft::test
