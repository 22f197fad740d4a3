/*
 * Sends each log line through Emit, which hands it to the installed sink or, without one, prints
 * it to stderr. The sink and the quiet flag are shared by the whole process and guarded by one
 * mutex. LogCapture works by swapping in a sink that appends to its own list.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace updraft {
namespace {
Log::Sink& CurrentSink() {
  static Log::Sink sink;
  return sink;
}
// Lines come from other threads too (the disk writers, the uploader): one at
// a time into the sink. Recursive: a sink may itself log.
std::recursive_mutex& LogMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
bool& Quiet() {
  static bool quiet = false;
  return quiet;
}
void Emit(LogLevel level, std::string_view text) {
  std::lock_guard lock(LogMutex());
  // The sink runs with the lock held and gets information lines even in quiet mode, which only
  // affects stderr.
  if (auto& sink = CurrentSink()) {
    sink(LogLine{level, std::string(text)});
    return;
  }
  if (level == LogLevel::Info && Quiet()) return;
  std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "",
               static_cast<int>(text.size()), text.data());
}
}  // namespace

void Log::Info(std::string_view text) { Emit(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Emit(LogLevel::Error, text); }
void Log::SetSink(Sink sink) {
  std::lock_guard lock(LogMutex());
  CurrentSink() = std::move(sink);
}
void Log::SetQuiet(bool quiet) {
  std::lock_guard lock(LogMutex());
  Quiet() = quiet;
}

LogCapture::LogCapture() {
  {
    std::lock_guard lock(LogMutex());
    previous_ = CurrentSink();
  }
  Log::SetSink([this](const LogLine& line) { lines_.push_back(line); });
}
// Nested captures must end in reverse order of creation, or a finished one's sink would be put
// back.
LogCapture::~LogCapture() { Log::SetSink(previous_); }

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

bool LogCapture::ContainsError(std::string_view fragment) const {
  for (const auto& l : lines_)
    if (l.level == LogLevel::Error && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
int LogCapture::Count(std::string_view fragment) const {
  int n = 0;
  for (const auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace updraft
