// Event raising rule: subscribers in subscription order; one added during a
// raise first runs at the next raise; one removed during a raise does not run
// afterwards, even in the raise under way; nested raises see the list as it
// is at that moment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace updraft {
namespace {

using Seq = std::vector<std::string>;

struct Listener {
  Seq* out;
  std::string name;
  void OnValue(int v) { out->push_back(name + std::to_string(v)); }
  void Other(int v) { out->push_back(name + "other" + std::to_string(v)); }
};

TEST(Event, RunsInSubscriptionOrder) {
  Event<int> e;
  Seq out;
  e.Subscribe([&](int v) { out.push_back("a" + std::to_string(v)); });
  e.Subscribe([&](int v) { out.push_back("b" + std::to_string(v)); });
  e.Raise(1);
  e(2);
  EXPECT_EQ(out, (Seq{"a1", "b1", "a2", "b2"}));
}

TEST(Event, SubscribedDuringRaiseRunsFromTheNextRaise) {
  Event<int> e;
  Seq out;
  e.Subscribe([&](int v) {
    out.push_back("a" + std::to_string(v));
    if (v == 1) e.Subscribe([&](int w) { out.push_back("late" + std::to_string(w)); });
  });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(out, (Seq{"a1", "a2", "late2"}));
}

// A handler that subscribes many more while it runs (the list grows and
// moves) still has all it holds when it goes on afterwards.
TEST(Event, HandlerGrowingTheListWhileItRunsKeepsWhatItHolds) {
  Event<int> e;
  Seq out;
  const std::string name(40, 'x');  // too long to sit inside the handler's own storage
  e.Subscribe([&e, &out, name, more = std::vector<int>{1, 2, 3}](int v) {
    if (v == 1)
      for (int i = 0; i < 64; ++i) e.Subscribe([&out, i](int) { if (i == 63) out.push_back("late"); });
    out.push_back(name + std::to_string(v) + std::to_string(more.size()));
  });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(out, (Seq{name + "13", name + "23", "late"}));
}

// A copy of an event holds copies of its handlers: each keeps its own state.
TEST(Event, ACopyRunsCopiesOfTheHandlers) {
  Event<int> e;
  Seq out;
  e.Subscribe([&out, n = 0](int v) mutable { out.push_back(std::to_string(v) + ":" + std::to_string(++n)); });
  Event<int> copy = e;
  e.Raise(1);
  e.Raise(2);
  copy.Raise(3);
  Event<int> assigned;
  assigned = e;
  assigned.Raise(4);
  e.Raise(5);
  EXPECT_EQ(out, (Seq{"1:1", "2:2", "3:1", "4:3", "5:3"}));
}

TEST(Event, UnsubscribedDuringRaiseDoesNotRunEvenInThatRaise) {
  Event<int> e;
  Seq out;
  Subscription later = 0;
  e.Subscribe([&](int v) {
    out.push_back("a" + std::to_string(v));
    e.Unsubscribe(later);
  });
  later = e.Subscribe([&](int v) { out.push_back("b" + std::to_string(v)); });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(out, (Seq{"a1", "a2"}));
  EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, HandlerMayRemoveItself) {
  Event<int> e;
  Seq out;
  Subscription self = 0;
  self = e.Subscribe([&](int v) {
    out.push_back("once" + std::to_string(v));
    e.Unsubscribe(self);
  });
  e.Subscribe([&](int v) { out.push_back("b" + std::to_string(v)); });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(out, (Seq{"once1", "b1", "b2"}));
}

TEST(Event, NestedRaiseSeesTheListAsItIsThen) {
  Event<int> e;
  Seq out;
  e.Subscribe([&](int v) {
    out.push_back("a" + std::to_string(v));
    if (v == 1) {
      e.Subscribe([&](int w) { out.push_back("n" + std::to_string(w)); });
      e.Raise(2);
    }
  });
  e.Subscribe([&](int v) { out.push_back("b" + std::to_string(v)); });
  e.Raise(1);
  EXPECT_EQ(out, (Seq{"a1", "a2", "b2", "n2", "b1"}));
}

TEST(Event, ClearDuringRaiseStopsTheRest) {
  Event<> e;
  Seq out;
  e.Subscribe([&] {
    out.push_back("a");
    e.Clear();
  });
  e.Subscribe([&] { out.push_back("b"); });
  e.Raise();
  e.Raise();
  EXPECT_EQ(out, Seq{"a"});
  EXPECT_EQ(e.Count(), 0u);
}

TEST(Event, RemovalByObjectAndMemberLeavesOtherPairs) {
  Event<int> e;
  Seq out;
  Listener x{&out, "x"}, y{&out, "y"};
  e.Subscribe(&x, &Listener::OnValue);
  e.Subscribe(&x, &Listener::Other);
  e.Subscribe(&y, &Listener::OnValue);
  e.Unsubscribe(&x, &Listener::OnValue);
  e.Raise(1);
  EXPECT_EQ(out, (Seq{"xother1", "y1"}));
  e.UnsubscribeAll(&y);
  out.clear();
  e.Raise(2);
  EXPECT_EQ(out, Seq{"xother2"});
}

TEST(Event, RemovalByObjectAndMemberDuringRaise) {
  Event<int> e;
  Seq out;
  Listener y{&out, "y"};
  e.Subscribe([&](int) { e.Unsubscribe(&y, &Listener::OnValue); });
  e.Subscribe(&y, &Listener::OnValue);
  e.Raise(1);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, UnsubscribeAllOfNothingKeepsPlainHandlers) {
  Event<int> e;
  int calls = 0;
  e.Subscribe([&](int) { ++calls; });
  e.UnsubscribeAll(nullptr);
  e.Raise(1);
  EXPECT_EQ(calls, 1);
}

TEST(Event, UnknownHandleIsIgnored) {
  Event<int> e;
  int calls = 0;
  e.Subscribe([&](int) { ++calls; });
  e.Unsubscribe(Subscription{999});
  e.Raise(1);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace updraft
