// Subscriptions end with their subscriber: a component that forgets to
// unsubscribe from an event that outlives it (a manager's static event) is
// not called once it has been removed, whether it subscribed a member
// function or a handler it owns; until the end of the frame it was destroyed
// in, it still hears the event, as it still answers its fields.
#include <gtest/gtest.h>

#include "Probe.h"
#include "engine/core/Event.h"

namespace updraft::test {
namespace {

Event<int>& Announcements() {  // stands for a manager's static event
  static Event<int> e;
  return e;
}

class Forgetful : public Component {
  UPDRAFT_COMPONENT(Forgetful)

 public:
  int heard = 0;
  void Hear(int) { ++heard; }
};

class SubscriptionLifetime : public EngineTest {
 protected:
  void TearDown() override { Announcements().Clear(); }
  Scene scene;
};

TEST_F(SubscriptionLifetime, EndsWhenTheSubscribingComponentIsRemoved) {
  int ownedCalls = 0, plainCalls = 0;
  auto* listener = scene.CreateObject("Listener")->AddComponent<Forgetful>();
  Announcements().Subscribe(listener, &Forgetful::Hear);
  Announcements().Subscribe(*listener, [&](int v) { ownedCalls += v; });  // a handler the listener owns
  Announcements().Subscribe([&](int) { ++plainCalls; });  // belongs to no object: stays
  Announcements().Raise(1);
  EXPECT_EQ(listener->heard, 1);
  EXPECT_EQ(ownedCalls, 1);

  scene.Destroy(&listener->gameObject());
  Announcements().Raise(1);  // destroyed this frame, not yet removed: still hears
  EXPECT_EQ(listener->heard, 2);
  Tick(scene);  // removed at the end of the frame

  EXPECT_EQ(Announcements().Count(), 1u) << "only the plain handler is left";
  Announcements().Raise(1);  // would call into freed memory without the net
  EXPECT_EQ(ownedCalls, 2);
  EXPECT_EQ(plainCalls, 3);
}

TEST_F(SubscriptionLifetime, AnOwnedHandlerGoesWithUnsubscribeAllOfItsOwner) {
  int calls = 0;
  auto* listener = scene.CreateObject("Listener")->AddComponent<Forgetful>();
  Announcements().Subscribe(*listener, [&](int) { ++calls; });
  Announcements().UnsubscribeAll(listener);
  Announcements().Raise(1);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace updraft::test
