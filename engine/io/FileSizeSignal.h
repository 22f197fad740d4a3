#pragma once
// A file over the process's size limit (ulimit -f) must fail its write like
// a full disk does (the write returns EFBIG and the caller logs it), not end
// the game with SIGXFSZ. Every writer of files calls this before it writes;
// it takes effect once, for the whole process.
#include <csignal>

namespace updraft {

inline void IgnoreFileSizeSignal() {
  static const bool once = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

}  // namespace updraft
