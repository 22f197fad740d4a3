#pragma once
// Test components that write every lifecycle call into one shared list, so a
// test compares the whole sequence at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/io/Fields.h"

namespace updraft::test {

inline std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Logs "Awake A", "OnEnable A", ... with its label; optional hooks let a test
// act from inside a call (create, enable, destroy during the frame).
inline std::string& NextLabel() {
  static std::string label = "?";
  return label;
}

class Probe : public Component {
  UPDRAFT_COMPONENT(Probe)
 public:
  Probe() : label(NextLabel()) {}
  std::string label;
  std::function<void(Probe&)> onAwake, onEnable, onStart, onUpdate, onLateUpdate, onDisable, onDestroy;

  void Visit(FieldVisitor& v) override { Field(v, "label", label); }
  void Awake() override { Note("Awake", onAwake); }
  void OnEnable() override { Note("OnEnable", onEnable); }
  void Start() override { Note("Start", onStart); }
  void Update() override { Note("Update", onUpdate); }
  void LateUpdate() override { Note("LateUpdate", onLateUpdate); }
  void OnDisable() override { Note("OnDisable", onDisable); }
  void OnDestroy() override { Note("OnDestroy", onDestroy); }

 private:
  void Note(const char* what, const std::function<void(Probe&)>& hook) {
    Calls().push_back(std::string(what) + " " + label);
    if (hook) hook(*this);
  }
};

// Holds references of every kind for copy and file tests.
class Linker : public Component {
  UPDRAFT_COMPONENT(Linker)
 public:
  Ref<GameObject> target;
  Ref<Transform> place;
  Ref<Linker> peer;
  Ref<Probe> probe;
  std::vector<Ref<GameObject>> list;
  int32_t count = 0;

  // Shows whether references were in place before the object woke.
  void Awake() override { Calls().push_back("Awake Linker -> " + (target ? target->name : std::string("none"))); }

  void Visit(FieldVisitor& v) override {
    Field(v, "target", target);
    Field(v, "place", place);
    Field(v, "peer", peer);
    Field(v, "probe", probe);
    Field(v, "list", list);
    Field(v, "count", count);
  }
};

inline Probe* AddProbe(GameObject* go, const std::string& label) {
  // The label is in place before Awake, which runs inside AddComponent.
  NextLabel() = label;
  auto* p = go->AddComponent<Probe>();
  NextLabel() = "?";
  return p;
}

inline void RegisterTestComponents() {
  ComponentRegistry::Register<Probe>();
  ComponentRegistry::Register<Linker>();
}

// Every test starts from a fresh process state and an empty call list.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StaticState::ResetAll();
    RegisterTestComponents();
    Calls().clear();
  }
  void TearDown() override { StaticState::ResetAll(); }
  // The calls recorded since the last Take().
  static std::vector<std::string> Take() {
    auto out = Calls();
    Calls().clear();
    return out;
  }
  static void Tick(Scene& s, int n = 1) {
    for (int i = 0; i < n; ++i) s.Tick(Time::kTickSeconds, false);
  }
};

using Seq = std::vector<std::string>;

}  // namespace updraft::test
