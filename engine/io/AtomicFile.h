#pragma once
// Saving a file so that a kill, a full disk or a power cut at any moment
// leaves either the old file or the new one, never half of each: the text
// goes to a temporary file beside it, is flushed, and is renamed over it.
#include <string>

namespace updraft {

// Writes `text` to `target` through "<target>.tmp.<pid>.<n>" in the same
// folder: write, flush, rename over, flush the folder. On any failure it logs
// why, removes the temporary file and leaves `target` untouched.
bool WriteFileAtomically(const std::string& target, const std::string& text);

// A temporary name beside `target` that no other write (of this or another
// process) uses: "<target>.tmp.<pid>.<n>".
std::string TemporaryNameFor(const std::string& target);

// Flushes a folder's entries (a rename) to disk; true where the file system
// cannot sync folders.
bool SyncFolder(const std::string& dir);

// Writes all of `text` to the open file `fd`, through short writes and
// interruptions; false on any error.
bool WriteWhole(int fd, const std::string& text);

// Removes the temporary files of writes to "<dir>/<fileName>" (and to
// companions named "<fileName>.<more>") that never finished: those of this process and of processes that are gone (the files
// they were replacing are still whole). Another live process's are left.
void RemoveUnfinishedWrites(const std::string& dir, const std::string& fileName);

}  // namespace updraft
