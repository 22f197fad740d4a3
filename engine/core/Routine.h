#pragma once
// Work spread over frames, written as a C++20 coroutine:
//
//   Routine Fade(Image* img) {
//     for (float t = 0; t < 1; t += Time::deltaTime()) { ...; co_await NextFrame{}; }
//   }
//   StartRoutine(Fade(img));
//
// The scene resumes each routine at the point of the frame its wait names.
#include <coroutine>
#include <cstdint>
#include <exception>

namespace updraft {

using RoutineId = uint64_t;

enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, Seconds, RealSeconds };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    float until = 0.0f;
    int64_t tick = 0;    // tick in which it last waited
    uint64_t pass = 0;   // routine pass in which it last waited
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = o.h_;
      o.h_ = nullptr;
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() {
    Handle h = h_;
    h_ = nullptr;
    return h;
  }

 private:
  Handle h_;
};

namespace detail {
struct WaitAwaiter {
  WaitKind kind;
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};
}  // namespace detail

// Resumes after the next frame's Update.
struct NextFrame {
  detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::NextFrame, 0}; }
};
// Resumes at the end of this frame, after rendering.
struct EndOfFrame {
  detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::EndOfFrame, 0}; }
};
// Resumes after the next physics step.
struct NextFixedStep {
  detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::FixedStep, 0}; }
};
// Resumes after the given scaled game seconds (checked after Update).
struct WaitForSeconds {
  float seconds;
  detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::Seconds, seconds}; }
};
// Resumes after the given real seconds (checked after Update).
struct WaitForSecondsRealtime {
  float seconds;
  detail::WaitAwaiter operator co_await() const noexcept { return {WaitKind::RealSeconds, seconds}; }
};

}  // namespace updraft
