// Lookups that answer from a remembered result: components by type (a table
// kept per component type) must give what dynamic_cast gives, for every kind
// of base a component may have; systems by type (the last scene each type was
// found in) must give each scene its own.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "Probe.h"

namespace updraft::test {
namespace {

struct Steerable {
  virtual ~Steerable() = default;
  virtual int Steer() const = 0;
};
struct Marked {
  virtual ~Marked() = default;
  int mark = 7;
};

class Plain : public Component {
  UPDRAFT_COMPONENT(Plain)
};
class Wing : public Component, public Steerable {
  UPDRAFT_COMPONENT(Wing)
 public:
  int Steer() const override { return 1; }
};
class BigWing : public Wing {
  UPDRAFT_COMPONENT(BigWing)
 public:
  int Steer() const override { return 2; }
};
// The component is not the first base: every cast moves the pointer.
class Rudder : public Marked, public Component, public Steerable {
  UPDRAFT_COMPONENT(Rudder)
 public:
  int Steer() const override { return 3; }
};
// More component types than the table has places.
template <int N>
class Numbered : public Marked, public Component {
  UPDRAFT_COMPONENT(Numbered)
};

template <class T>
std::vector<T*> ByDynamicCast(const GameObject& go) {
  std::vector<T*> out;
  for (auto& c : go.components())
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <int... N>
void AddNumbered(GameObject* go, std::integer_sequence<int, N...>) {
  (go->AddComponent<Numbered<N>>(), ...);
}

class ComponentCastTest : public EngineTest {
 protected:
  Scene scene;
};

TEST_F(ComponentCastTest, LookupsAgreeWithDynamicCastForEveryKindOfBase) {
  GameObject* a = scene.CreateObject("a");
  a->AddComponent<Plain>();
  a->AddComponent<Wing>();
  a->AddComponent<Rudder>();
  AddNumbered(a, std::make_integer_sequence<int, 20>());
  a->AddComponent<BigWing>();
  a->AddComponent<Plain>();
  GameObject* b = scene.CreateObject("b");  // the same types, another order
  b->AddComponent<BigWing>();
  AddNumbered(b, std::make_integer_sequence<int, 20>());
  b->AddComponent<Rudder>();
  b->AddComponent<Wing>();

  // Twice each: the second round answers from the table.
  for (int round = 0; round < 2; ++round) {
    for (GameObject* go : {a, b}) {
      SCOPED_TRACE(go->name + ", round " + std::to_string(round));
      EXPECT_EQ(go->GetComponents<Steerable>(), ByDynamicCast<Steerable>(*go));
      EXPECT_EQ(go->GetComponents<Marked>(), ByDynamicCast<Marked>(*go));
      EXPECT_EQ(go->GetComponents<Wing>(), ByDynamicCast<Wing>(*go));
      EXPECT_EQ(go->GetComponents<BigWing>(), ByDynamicCast<BigWing>(*go));
      EXPECT_EQ(go->GetComponents<Rudder>(), ByDynamicCast<Rudder>(*go));
      EXPECT_EQ(go->GetComponents<Plain>(), ByDynamicCast<Plain>(*go));
      EXPECT_EQ(go->GetComponents<Numbered<13>>(), ByDynamicCast<Numbered<13>>(*go));
      EXPECT_EQ(go->GetComponents<Component>().size(), go->components().size());
      EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
    }
  }
  // What the cast found is the whole object, reached through its own bases.
  std::vector<int> steers;
  for (Steerable* s : b->GetComponents<Steerable>()) steers.push_back(s->Steer());
  EXPECT_EQ(steers, (std::vector<int>{2, 3, 1}));
  for (Marked* m : a->GetComponents<Marked>()) EXPECT_EQ(m->mark, 7);
  EXPECT_EQ(scene.FindObjectsOfType<Rudder>().size(), 2u);
  EXPECT_EQ(scene.FindObjectsOfType<Steerable>(), (std::vector<Steerable*>{a->GetComponents<Steerable>()[0],
                                                                           a->GetComponents<Steerable>()[1],
                                                                           a->GetComponents<Steerable>()[2],
                                                                           b->GetComponents<Steerable>()[0],
                                                                           b->GetComponents<Steerable>()[1],
                                                                           b->GetComponents<Steerable>()[2]}));
}

struct Counter : SceneSystem {
  int id = 0;
};
struct Other : SceneSystem {};

TEST_F(ComponentCastTest, EachSceneGetsItsOwnSystemsWhateverWasAskedBefore) {
  Scene second;
  EXPECT_EQ(scene.GetSystem<Counter>(), nullptr);
  scene.GetOrAddSystem<Counter>().id = 1;
  EXPECT_EQ(second.GetSystem<Counter>(), nullptr);  // asked of another scene
  second.GetOrAddSystem<Counter>().id = 2;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(scene.GetOrAddSystem<Counter>().id, 1);
    EXPECT_EQ(second.GetOrAddSystem<Counter>().id, 2);
    EXPECT_EQ(scene.GetSystem<Counter>()->id, 1);
    EXPECT_EQ(second.GetSystem<Counter>()->id, 2);
    EXPECT_EQ(scene.GetSystem<Other>(), nullptr);
  }
  // A scene made where the last one was gets systems of its own.
  std::optional<Scene> slot;
  slot.emplace();
  const Scene* first = &*slot;
  slot->GetOrAddSystem<Counter>().id = 3;
  EXPECT_EQ(slot->GetSystem<Counter>()->id, 3);
  slot.reset();
  slot.emplace();
  ASSERT_EQ(&*slot, first);
  EXPECT_EQ(slot->GetSystem<Counter>(), nullptr);
  EXPECT_EQ(slot->GetOrAddSystem<Counter>().id, 0);
  EXPECT_EQ(&slot->GetOrAddSystem<Counter>(), slot->GetSystem<Counter>());
}

}  // namespace
}  // namespace updraft::test
