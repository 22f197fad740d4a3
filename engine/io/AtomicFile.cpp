/*
 * Replaces a file's contents in one step and sweeps up the temporaries that interrupted saves
 * leave behind. WriteFileAtomically takes a fresh name from TemporaryNameFor, fills that file
 * through WriteWhole, flushes and closes it, renames it over the target and then flushes the
 * folder. The order matters: the data must be on disk before the rename makes it visible. The
 * process id inside each temporary name is what later lets RemoveUnfinishedWrites tell an
 * abandoned file from one still being written.
 */
#include "engine/io/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/io/FileSizeSignal.h"

namespace fs = std::filesystem;

namespace updraft {
namespace {

std::string SysError() { return std::strerror(errno); }

std::string FolderOf(const std::string& file) {
  // A bare name such as "save.json" has an empty parent, and opening "" would fail, so it becomes
  // ".".
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::string TemporaryNameFor(const std::string& target) {
  static std::atomic<unsigned> serial{0};  // saves are made on more than one thread
  return fmt::format("{}.tmp.{}.{}", target, ::getpid(), ++serial);
}

bool SyncFolder(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
  ::close(fd);
  return ok;
}

bool WriteWhole(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // errno is left set on failure because the caller puts it in its log line. Empty text never
    // enters the loop and counts as success.
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;  // nothing written and no error: the disk is full
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFileAtomically(const std::string& target, const std::string& text) {
  IgnoreFileSizeSignal();
  const std::string tmp = TemporaryNameFor(target);
  // O_EXCL makes the open fail if the name already exists, so an existing file is never
  // overwritten here.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    Log::Error("{}: cannot be written ({})", tmp, SysError());
    return false;
  }
  bool ok = true;
  if (!WriteWhole(fd, text)) {
    Log::Error("{}: write failed ({})", tmp, SysError());
    ok = false;
  }
  if (ok && ::fsync(fd) != 0) {
    Log::Error("{}: flush to disk failed ({})", tmp, SysError());
    ok = false;
  }
  // close runs even after an earlier failure, so the descriptor is not leaked; testing ok second
  // only keeps the log to the first error.
  if (::close(fd) != 0 && ok) {
    Log::Error("{}: close failed ({})", tmp, SysError());
    ok = false;
  }
  if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
    Log::Error("{}: cannot replace {} ({})", tmp, target, SysError());
    ok = false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  const std::string dir = FolderOf(target);
  // The rename has already put the new text in place, so a failed folder flush is logged but the
  // save still counts as done.
  if (!SyncFolder(dir)) Log::Error("{}: folder flush failed ({})", dir, SysError());
  return true;
}

void RemoveUnfinishedWrites(const std::string& dir, const std::string& fileName) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    // The file's own temporaries and those of its companions ("<fileName>.bak.tmp...").
    const std::string name = entry.path().filename().string();
    if (name.rfind(fileName, 0) != 0 || entry.is_directory(ec)) continue;
    // The search starts after fileName, so a ".tmp" inside the file's own name does not count.
    const size_t at = name.find(".tmp", fileName.size());
    if (at == std::string::npos) continue;
    const std::string owner = name.substr(at + 4);  // ".<pid>.<n>", or nothing for older names
    long pid = 0;
    // For ".1234.7" strtol starts after the first dot and stops at the second, giving 1234. A name
    // with no owner keeps pid 0 and is removed.
    if (owner.size() > 1 && owner[0] == '.') pid = std::strtol(owner.c_str() + 1, nullptr, 10);
    // Signal 0 sends nothing and only tests whether the process exists. An error other than ESRCH,
    // such as no permission, still means it is alive. This process's own files are not skipped, so
    // call this while it has no save to the same file under way.
    if (pid > 0 && pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    Log::Info("{}: removing an unfinished save", entry.path().string());
    ::unlink(entry.path().c_str());
  }
}

}  // namespace updraft
