#pragma once
// Typed multicast events.
//
// Raising rule: subscribers run in subscription order. A subscriber added
// while the event is being raised first runs at the next raise. A subscriber
// removed while the event is being raised does not run afterwards, even in the
// raise that is under way. A handler may raise the same event again; the
// nested raise runs the subscribers as they are at that moment.
#include <cstdint>
#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace updraft {

using Subscription = uint64_t;

template <class... Args>
class Event {
 public:
  Subscription Subscribe(std::function<void(Args...)> handler) {
    return Add(std::move(handler), nullptr, {});
  }

  // Subscribes a member function; it can later be removed by the same pair.
  template <class T>
  Subscription Subscribe(T* object, void (T::*member)(Args...)) {
    return Add([object, member](Args... args) { (object->*member)(args...); }, object, KeyOf(member));
  }

  void Unsubscribe(Subscription id) {
    for (auto& e : entries_)
      if (e.id == id) e.alive = false;
    Compact();
  }

  template <class T>
  void Unsubscribe(T* object, void (T::*member)(Args...)) {
    auto key = KeyOf(member);
    for (auto& e : entries_)
      if (e.alive && e.owner == object && e.member == key) e.alive = false;
    Compact();
  }

  // Removes every (object, member) subscription of one object. Plain
  // handlers belong to no object: a null object removes nothing.
  void UnsubscribeAll(const void* object) {
    if (!object) return;
    for (auto& e : entries_)
      if (e.owner == object) e.alive = false;
    Compact();
  }

  void Clear() {
    for (auto& e : entries_) e.alive = false;
    Compact();
  }

  void Raise(Args... args) {
    ++raising_;
    // Entries added during this raise sit past `count` and are skipped.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
      if (!entries_[i].alive) continue;
      auto handler = entries_[i].handler;  // the entry may move while it runs
      handler(args...);
    }
    --raising_;
    Compact();
  }
  void operator()(Args... args) { Raise(args...); }

  size_t Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += e.alive ? 1 : 0;
    return n;
  }

 private:
  using MemberKey = std::array<unsigned char, 16>;
  struct Entry {
    Subscription id;
    std::function<void(Args...)> handler;
    const void* owner;
    MemberKey member;
    bool alive;
  };

  template <class M>
  static MemberKey KeyOf(M member) {
    static_assert(sizeof(M) <= sizeof(MemberKey));
    MemberKey key{};
    std::memcpy(key.data(), &member, sizeof(M));
    return key;
  }

  Subscription Add(std::function<void(Args...)> handler, const void* owner, MemberKey key) {
    Subscription id = ++nextId_;
    entries_.push_back(Entry{id, std::move(handler), owner, key, true});
    return id;
  }

  void Compact() {
    if (raising_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
  }

  std::vector<Entry> entries_;
  Subscription nextId_ = 0;
  int raising_ = 0;
};

}  // namespace updraft
