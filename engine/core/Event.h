#pragma once
// Typed multicast events.
//
// Raising rule: subscribers run in subscription order. A subscriber added
// while the event is being raised first runs at the next raise. A subscriber
// removed while the event is being raised does not run afterwards, even in the
// raise that is under way. A handler may raise the same event again; the
// nested raise runs the subscribers as they are at that moment.
//
// Subscriptions end with their subscriber: one made for an object (a member
// function of a component or any other engine Object, or a handler given an
// owner) is dropped once that object is gone, so a forgotten unsubscribe
// cannot call into a destroyed component. The game's own Initialize/Disable
// pairs still unsubscribe; this is the net under them. (An object destroyed
// this frame still hears events until it is removed at the end of the frame,
// as it still answers its fields.)
#include <cstdint>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace updraft {

using Subscription = uint64_t;

template <class... Args>
class Event {
 public:
  Event() = default;
  // A copy holds copies of the handlers, as a copy of their list would.
  Event(const Event& other) : nextId_(other.nextId_), raising_(other.raising_) { CopyEntries(other); }
  Event& operator=(const Event& other) {
    if (this != &other) {
      entries_.clear();
      CopyEntries(other);
      nextId_ = other.nextId_;
      raising_ = other.raising_;
    }
    return *this;
  }
  Event(Event&&) = default;
  Event& operator=(Event&&) = default;

  Subscription Subscribe(std::function<void(Args...)> handler) {
    return Add(std::move(handler), nullptr, {});
  }

  // Subscribes a member function; it can later be removed by the same pair,
  // and goes when the object does if it is an engine Object.
  template <class T>
  Subscription Subscribe(T* object, void (T::*member)(Args...)) {
    return Add([object, member](Args... args) { (object->*member)(args...); }, object, KeyOf(member), LifeOf(object));
  }

  // A handler that belongs to `owner` (it usually captures it): removed
  // when the owner is removed, or by UnsubscribeAll(&owner).
  Subscription Subscribe(const Object& owner, std::function<void(Args...)> handler) {
    return Add(std::move(handler), &owner, {}, owner.Handle());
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
      if (entries_[i].life && !entries_[i].life->target) {  // its subscriber is gone
        entries_[i].alive = false;
        continue;
      }
      // The list may grow (and move its entries) while the handler runs, but
      // no entry leaves it during a raise, and the handler itself stays put.
      const Handler& handler = *entries_[i].handler;
      handler(args...);
    }
    --raising_;
    Compact();
  }
  void operator()(Args... args) { Raise(args...); }

  // Subscriptions that would run, those of removed subscribers left out.
  size_t Count() const {
    size_t n = 0;
    for (auto& e : entries_) n += e.alive && !(e.life && !e.life->target) ? 1 : 0;
    return n;
  }

 private:
  using MemberKey = std::array<unsigned char, 16>;
  using Handler = std::function<void(Args...)>;
  struct Entry {
    Subscription id;
    std::unique_ptr<const Handler> handler;
    const void* owner;
    MemberKey member;
    std::shared_ptr<ObjectHandle> life;  // the subscriber's, when it is an Object
    bool alive;
  };

  template <class T>
  static std::shared_ptr<ObjectHandle> LifeOf(T* object) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return object ? object->Handle() : nullptr;
    } else {
      return nullptr;
    }
  }

  template <class M>
  static MemberKey KeyOf(M member) {
    static_assert(sizeof(M) <= sizeof(MemberKey));
    MemberKey key{};
    std::memcpy(key.data(), &member, sizeof(M));
    return key;
  }

  Subscription Add(std::function<void(Args...)> handler, const void* owner, MemberKey key,
                   std::shared_ptr<ObjectHandle> life = nullptr) {
    Subscription id = ++nextId_;
    entries_.push_back(Entry{id, std::make_unique<const Handler>(std::move(handler)), owner, key, std::move(life), true});
    return id;
  }

  void CopyEntries(const Event& other) {
    entries_.reserve(other.entries_.size());
    for (const Entry& e : other.entries_)
      entries_.push_back(Entry{e.id, std::make_unique<const Handler>(*e.handler), e.owner, e.member, e.life, e.alive});
  }

  void Compact() {
    if (raising_ > 0) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.alive || (e.life && !e.life->target); });
  }

  std::vector<Entry> entries_;
  Subscription nextId_ = 0;
  int raising_ = 0;
};

}  // namespace updraft
