#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/io/SnapshotWriter.h"

namespace updraft {
namespace {

// The states a writer put on "disk", in order, and what each caller was told.
struct Disk {
  std::mutex mutex;
  std::vector<int> written;
  std::vector<std::pair<int, bool>> told;  // (state handed over, result)

  SnapshotWriter::Job Write(int state, bool ok = true) {
    return [this, state, ok] {
      std::lock_guard lock(mutex);
      written.push_back(state);
      return ok;
    };
  }
  SnapshotWriter::Done Tell(int state) {
    return [this, state](bool ok) {
      std::lock_guard lock(mutex);
      told.emplace_back(state, ok);
    };
  }
};

// A job that holds the writer's thread until released: the states handed
// over meanwhile wait.
struct Gate {
  std::promise<void> entered, release;
  std::shared_future<void> released{release.get_future().share()};
  SnapshotWriter::Job Job(Disk& disk) {
    return [this, &disk] {
      entered.set_value();
      released.wait();
      std::lock_guard lock(disk.mutex);
      disk.written.push_back(0);
      return true;
    };
  }
};

TEST(SnapshotWriter, StatesHandedOverWhileOneIsWrittenAreOneWriteOfTheNewest) {
  if (!SnapshotWriter::kThreaded) GTEST_SKIP() << "no thread in this build";
  Disk disk;
  SnapshotWriter writer;
  Gate gate;
  writer.Submit(gate.Job(disk), disk.Tell(0));
  gate.entered.get_future().wait();  // state 0 is being written
  for (int state = 1; state <= 4; ++state) writer.Submit(disk.Write(state), disk.Tell(state));
  gate.release.set_value();
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(disk.written, (std::vector<int>{0, 4})) << "1 to 3 waited and were replaced by 4";
  EXPECT_EQ(writer.Runs(), 2u);
  // Every caller is told once, when a state holding its own is on disk.
  EXPECT_EQ(disk.told, (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}, {3, true}, {4, true}}));
}

TEST(SnapshotWriter, AWriteMadeNowComesAfterTheOneInFlightAndNeverBeforeAnOlderState) {
  if (!SnapshotWriter::kThreaded) GTEST_SKIP() << "no thread in this build";
  Disk disk;
  SnapshotWriter writer;
  Gate gate;
  writer.Submit(gate.Job(disk));
  gate.entered.get_future().wait();
  writer.Submit(disk.Write(1), disk.Tell(1));
  // Released from another thread while this one waits in RunNow (or just
  // before: either way 1 may be written or dropped, but never after 2).
  std::thread opener([&] { gate.release.set_value(); });
  EXPECT_TRUE(writer.RunNow(disk.Write(2)));
  opener.join();
  ASSERT_FALSE(disk.written.empty());
  EXPECT_EQ(disk.written.front(), 0);
  EXPECT_EQ(disk.written.back(), 2);
  for (size_t i = 1; i < disk.written.size(); ++i) EXPECT_LT(disk.written[i - 1], disk.written[i]);
  ASSERT_EQ(disk.told.size(), 1u) << "the caller of state 1 is told once";
  EXPECT_TRUE(disk.told[0].second);
  EXPECT_TRUE(writer.Flush());
  EXPECT_EQ(disk.written.back(), 2) << "nothing older is written later";
}

TEST(SnapshotWriter, AFailedWriteIsReportedToItsCallersAndByFlushUntilOneSucceeds) {
  Disk disk;
  SnapshotWriter writer;
  writer.Submit(disk.Write(1, false), disk.Tell(1));
  EXPECT_FALSE(writer.Flush());
  EXPECT_FALSE(writer.Flush()) << "nothing newer: still the failed state";
  writer.Submit(disk.Write(2), disk.Tell(2));
  EXPECT_TRUE(writer.Flush());
  EXPECT_FALSE(writer.RunNow(disk.Write(3, false)));
  EXPECT_EQ(disk.written, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(disk.told, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
}

TEST(SnapshotWriter, ItsEndWritesWhatWaits) {
  Disk disk;
  {
    SnapshotWriter writer;
    for (int state = 1; state <= 3; ++state) writer.Submit(disk.Write(state), disk.Tell(state));
  }
  ASSERT_FALSE(disk.written.empty());
  EXPECT_EQ(disk.written.back(), 3);
  EXPECT_EQ(disk.told.size(), 3u);
}

TEST(SnapshotWriter, AForkedChildWritesOnItsOwnThread) {
  // The child has no copy of its parent's writing thread: its jobs run at
  // once instead of waiting for a thread that is not there.
  Disk disk;
  SnapshotWriter writer;
  writer.Submit(disk.Write(1));
  ASSERT_TRUE(writer.Flush());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> ran{false};
    writer.Submit([&] {
      ran = true;
      return true;
    });
    const bool flushed = writer.Flush();
    const bool now = writer.RunNow([] { return true; });
    ::_exit(ran && flushed && now ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace updraft
