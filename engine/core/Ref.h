#pragma once
// Ref<T>: a reference to a game object or component that reads empty once its
// target has been removed (see the destruction rule in Object.h).
#include <memory>
#include <type_traits>

#include "engine/core/Object.h"

namespace updraft {

class RefBase {
 public:
  RefBase() = default;
  explicit RefBase(Object* o) : handle_(o ? o->Handle() : nullptr) {}
  Object* object() const { return handle_ ? handle_->target : nullptr; }
  void Reset(Object* o = nullptr) { handle_ = o ? o->Handle() : nullptr; }
  explicit operator bool() const { return object() != nullptr; }

 protected:
  std::shared_ptr<ObjectHandle> handle_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : RefBase(target) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : RefBase(other.get()) {}

  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
};

}  // namespace updraft
