#pragma once
// Files read on other threads before anyone asks for them (the start-up reads
// the scene's documents and the models while the window opens). Each batch is
// one thread's share; a file's result is handed over once, after its batch is
// done. Without threads (a batch that cannot start) the caller reads the files
// itself when it asks.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace updraft {

template <class Result>
class ReadAhead {
 public:
  ReadAhead() = default;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  ~ReadAhead() { Drop(); }

  bool Has(const std::string& file) const { return pending_.count(file) != 0; }

  // One thread calls read(file, result) for each file in order; false when no
  // thread is to be had (nothing is then pending).
  template <class Read>
  bool Start(std::vector<std::string> files, Read read) {
    auto b = std::make_unique<Batch>();
    b->files = std::move(files);
    b->results.resize(b->files.size());
    Batch* batch = b.get();
    try {
      b->done = std::async(std::launch::async, [batch, read] {
        for (size_t i = 0; i < batch->files.size(); ++i) read(batch->files[i], batch->results[i]);
      });
    } catch (const std::system_error&) {
      return false;
    }
    for (size_t i = 0; i < batch->files.size(); ++i) pending_[batch->files[i]] = {batch, i};
    batches_.push_back(std::move(b));
    return true;
  }

  // The file's result, waited for, when it was read ahead; asked once.
  std::optional<Result> Take(const std::string& file) {
    auto it = pending_.find(file);
    if (it == pending_.end()) return std::nullopt;
    auto [batch, at] = it->second;
    pending_.erase(it);
    batch->done.wait();
    return std::move(batch->results[at]);
  }

  // Waits for the reads under way and forgets every result.
  void Drop() {
    for (auto& b : batches_)
      if (b->done.valid()) b->done.wait();
    batches_.clear();
    pending_.clear();
  }

 private:
  struct Batch {
    std::vector<std::string> files;
    std::vector<Result> results;
    std::future<void> done;
  };
  std::vector<std::unique_ptr<Batch>> batches_;
  std::unordered_map<std::string, std::pair<Batch*, size_t>> pending_;  // file -> where its result is
};

}  // namespace updraft
