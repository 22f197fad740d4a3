// The durable event queue and its uploader, against a server the test runs
// on loopback.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "LoopbackServer.h"
#include "engine/io/JsonFields.h"
#include "engine/io/PreferenceMirror.h"
#include "game/services/AnalyticsQueue.h"
#include "game/services/AnalyticsUploader.h"
#include "game/services/QueuedAnalytics.h"

namespace updraft::game {
namespace {

class AnalyticsQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() / ("updraft-queue-" + std::string(info->name()) + "-" +
                                                    std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = (dir / AnalyticsQueue::kFileName).string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Acknowledges every id of a batch body.
  static std::string AcknowledgeAll(const std::string& body) {
    const Json batch = Json::parse(body);
    Json answer = Json::object();
    answer["acknowledged"] = Json::array();
    for (const auto& e : batch["events"]) answer["acknowledged"].push_back(e["id"]);
    return answer.dump();
  }

  std::filesystem::path dir;
  std::string path;
};

TEST_F(AnalyticsQueueTest, EventsCarryUniqueIdsAndUtcTimes) {
  AnalyticsQueue queue(path);
  std::set<std::string> ids;
  for (int i = 0; i < 50; ++i) ids.insert(queue.Enqueue(Json{{"n", i}}));
  EXPECT_EQ(ids.size(), 50u);
  auto events = AnalyticsQueue(path).Peek(100);  // read back by a fresh queue
  ASSERT_EQ(events.size(), 50u);
  EXPECT_EQ(events[7].event["n"], 7);
  EXPECT_EQ(events[0].time.size(), std::string("2026-12-23T14:05:09.123Z").size());
  EXPECT_EQ(events[0].time.back(), 'Z');
}

TEST_F(AnalyticsQueueTest, AnEventSurvivesAKillRightAfterItWasQueued) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AnalyticsQueue queue(path);
    queue.Enqueue(Json{{"type", "progression"}, {"status", "start"}});
    ::kill(::getpid(), SIGKILL);  // no upload, no clean exit
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  auto events = AnalyticsQueue(path).Peek(10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event["status"], "start");
}

// Each event is written before Enqueue returns; the flushes to the storage
// are the writer thread's, and those asked for while one runs are one.
TEST_F(AnalyticsQueueTest, FlushesToTheStorageAreOffTheCallerAndFlushWaitsForThem) {
  AnalyticsQueue queue(path);
  for (int i = 0; i < 20; ++i) queue.Enqueue(Json{{"n", i}});
  EXPECT_EQ(AnalyticsQueue(path).Count(), 20u) << "written before the flush";
  EXPECT_TRUE(queue.Flush());
  EXPECT_GE(queue.Flushes(), 1u);
  EXPECT_LE(queue.Flushes(), 20u);
  const uint64_t flushes = queue.Flushes();
  EXPECT_TRUE(queue.Flush());
  EXPECT_EQ(queue.Flushes(), flushes) << "nothing new: nothing to flush";
  AnalyticsQueue memory("");
  memory.Enqueue(Json{{"n", 1}});
  EXPECT_TRUE(memory.Flush());
  EXPECT_EQ(memory.Flushes(), 0u) << "a queue in memory never touches the disk";
}

TEST_F(AnalyticsQueueTest, ALineCutShortIsSkippedAndTheRestKept) {
  {
    AnalyticsQueue queue(path);
    queue.Enqueue(Json{{"n", 1}});
  }
  std::ofstream(path, std::ios::app) << "{\"id\": \"abc\", \"ti";  // killed mid-write
  AnalyticsQueue queue(path);
  queue.Enqueue(Json{{"n", 2}});
  auto events = queue.Peek(10);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event["n"], 1);
  EXPECT_EQ(events[1].event["n"], 2);
}

TEST_F(AnalyticsQueueTest, ARewriteCutShortByAKillIsClearedAndTheQueueKept) {
  {
    AnalyticsQueue queue(path);
    queue.Enqueue(Json{{"n", 1}});
  }
  // Temporaries of rewrites that never finished: an older fixed name and one
  // of a process that is gone; neither may be read or outlive the next open.
  const std::string older = path + ".tmp";
  const std::string gone = path + ".tmp.999999999.1";
  std::ofstream(older) << "{\"id\": \"half";
  std::ofstream(gone) << "{\"id\": \"other\"}\n";
  AnalyticsQueue queue(path);
  EXPECT_FALSE(std::filesystem::exists(older));
  EXPECT_FALSE(std::filesystem::exists(gone));
  // A rewrite (events leaving the queue) leaves nothing beside the queue.
  const std::string second = queue.Enqueue(Json{{"n", 2}});
  ASSERT_TRUE(queue.Remove({second}));
  auto events = queue.Peek(10);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event["n"], 1);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(AnalyticsQueueTest, RetryWaitDoublesUpToTheCap) {
  AnalyticsQueue queue(path);
  AnalyticsUploader uploader(queue, nullptr, UploaderSettings{"http://127.0.0.1:1/", 10, 2.0, 30.0, 100});
  const double expected[] = {0, 2, 4, 8, 16, 30, 30};
  for (int failures = 0; failures < 7; ++failures) EXPECT_DOUBLE_EQ(uploader.RetryDelay(failures), expected[failures]);
}

TEST_F(AnalyticsQueueTest, OnlyAcknowledgedEventsLeaveTheQueue) {
  // The endpoint acknowledges only the first event of each batch, and an id
  // it never got.
  testing::LoopbackServer server([](int, const std::string& body) {
    auto first = Json::parse(body)["events"][0]["id"];
    return testing::LoopbackServer::Answer{200, Json{{"acknowledged", {first, "not-sent"}}}.dump()};
  });
  AnalyticsQueue queue(path);
  for (int i = 0; i < 3; ++i) queue.Enqueue(Json{{"n", i}});
  AnalyticsUploader uploader(queue, CreateDefaultTransport(), UploaderSettings{server.url(), 10, 1.0, 1.0, 60000});
  EXPECT_EQ(uploader.UploadBatch(), AnalyticsUploader::Result::Delivered);
  auto left = queue.Peek(10);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].event["n"], 1);
}

TEST_F(AnalyticsQueueTest, AFailedUploadIsRetriedAndEveryEventArrivesOnce) {
  // The first request gets through but its answer is an error, so the same
  // batch comes again; the endpoint then acknowledges whatever it gets.
  testing::LoopbackServer server([](int index, const std::string& body) {
    if (index == 0) return testing::LoopbackServer::Answer{503, "{}"};
    return testing::LoopbackServer::Answer{200, AcknowledgeAll(body)};
  });
  // Ten events a previous run left behind, so the sending thread finds them
  // all at once and cuts the same batches every time: 4 (refused), 4 again,
  // 4, 2. A timeout far beyond any loopback answer, so a busy machine only
  // makes the test slower.
  std::vector<std::string> queued;
  {
    AnalyticsQueue earlier(path);
    for (int i = 0; i < 10; ++i) queued.push_back(earlier.Enqueue(Json{{"n", i}}));
  }
  UploaderSettings settings{server.url(), 4, 0.02, 0.05, 60000};
  AnalyticsOutbox outbox(path, CreateDefaultTransport(), settings);
  ASSERT_NE(outbox.uploader(), nullptr);
  ASSERT_TRUE(server.WaitForRequests(4, std::chrono::seconds(120)));
  outbox.uploader()->Stop();  // lets the last answer be read, then ends the thread
  EXPECT_EQ(outbox.queue().Count(), 0u);

  const auto bodies = server.bodies();
  ASSERT_EQ(bodies.size(), 4u) << "nothing is sent once the queue is empty";
  std::vector<std::vector<std::string>> batches;
  for (const auto& body : bodies) {
    std::vector<std::string> ids;
    const Json batch = Json::parse(body);
    for (const auto& e : batch["events"]) ids.push_back(e["id"].get<std::string>());
    batches.push_back(ids);
  }
  const std::vector<std::string> first(queued.begin(), queued.begin() + 4);
  EXPECT_EQ(batches[0], first);
  EXPECT_EQ(batches[1], first) << "the refused batch, again";
  EXPECT_EQ(batches[2], std::vector<std::string>(queued.begin() + 4, queued.begin() + 8));
  EXPECT_EQ(batches[3], std::vector<std::string>(queued.begin() + 8, queued.end()));

  // What the endpoint keeps after de-duplicating by id: every event once.
  std::map<std::string, int> received;
  for (const auto& body : bodies) {
    const Json batch = Json::parse(body);
    for (const auto& e : batch["events"]) received[e["id"].get<std::string>()] = e["event"]["n"].get<int>();
  }
  ASSERT_EQ(received.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(received[queued[static_cast<size_t>(i)]], i);
}

TEST_F(AnalyticsQueueTest, EventsQueuedWhileTheUploaderRunsAllArrive) {
  // Queued one by one while the thread sends: how they are cut into batches
  // depends on timing, what arrives does not.
  testing::LoopbackServer server([](int, const std::string& body) {
    return testing::LoopbackServer::Answer{200, AcknowledgeAll(body)};
  });
  AnalyticsOutbox outbox(path, CreateDefaultTransport(), UploaderSettings{server.url(), 3, 0.02, 0.05, 60000});
  std::set<std::string> queued;
  for (int i = 0; i < 7; ++i) queued.insert(outbox.Add(Json{{"n", i}}));
  std::set<std::string> received;
  for (size_t seen = 1; received.size() < queued.size(); ++seen) {
    ASSERT_TRUE(server.WaitForRequests(seen, std::chrono::seconds(120))) << received.size() << " arrived";
    const Json batch = Json::parse(server.bodies()[seen - 1]);
    for (const auto& e : batch["events"]) received.insert(e["id"].get<std::string>());
  }
  outbox.uploader()->Stop();
  EXPECT_EQ(received, queued);
  EXPECT_EQ(outbox.queue().Count(), 0u);
}

// A transport whose answers come when the test gives them, as the page's
// fetch answers on a later turn of its one thread.
class LaterTransport : public AnalyticsTransport {
 public:
  struct Request {
    std::string body;
    std::function<void(HttpResponse)> answered;
  };
  HttpResponse PostJson(const std::string&, const std::string&, int) override { return {0, "", "blocking"}; }
  void PostJsonAsync(const std::string&, const std::string& body, int,
                     std::function<void(HttpResponse)> answered) override {
    requests->push_back({body, std::move(answered)});
  }
  std::shared_ptr<std::vector<Request>> requests = std::make_shared<std::vector<Request>>();
};

// Ids of a batch body, in order.
std::vector<std::string> IdsOf(const std::string& body) {
  std::vector<std::string> ids;
  const Json batch = Json::parse(body);
  for (const auto& e : batch["events"]) ids.push_back(e["id"].get<std::string>());
  return ids;
}

TEST_F(AnalyticsQueueTest, WithoutAThreadPumpSendsOneBatchAtATimeAndWaitsLikeTheThread) {
  AnalyticsQueue queue(path);
  for (int i = 0; i < 5; ++i) queue.Enqueue(Json{{"n", i}});
  auto transport = std::make_unique<LaterTransport>();
  auto requests = transport->requests;
  AnalyticsUploader uploader(queue, std::move(transport), UploaderSettings{"http://127.0.0.1:1/", 2, 1.0, 3.0, 100});

  // One batch leaves; nothing more while its answer is on its way.
  uploader.Pump(10.0);
  ASSERT_EQ(requests->size(), 1u);
  EXPECT_EQ(IdsOf((*requests)[0].body).size(), 2u);
  uploader.Pump(10.1);
  uploader.Pump(99.0);
  EXPECT_EQ(requests->size(), 1u);
  EXPECT_TRUE(uploader.InFlight());

  // A failure waits 1 s, then 2 s, then the cap of 3 s, resending the same batch.
  const std::string firstBody = (*requests)[0].body;
  double now = 100.0;
  for (double wait : {1.0, 2.0, 3.0, 3.0}) {
    requests->back().answered({503, "{}", ""});
    EXPECT_FALSE(uploader.InFlight());
    const size_t sent = requests->size();
    uploader.Pump(now);  // settles the failure
    uploader.Pump(now + wait - 0.01);
    EXPECT_EQ(requests->size(), sent) << "sent again before " << wait << " s";
    queue.Enqueue(Json{{"late", wait}});  // a new event does not cut a retry wait short
    uploader.Notify();
    uploader.Pump(now + wait - 0.005);
    EXPECT_EQ(requests->size(), sent);
    now += wait;
    uploader.Pump(now);
    ASSERT_EQ(requests->size(), sent + 1) << "not sent again after " << wait << " s";
    EXPECT_EQ(requests->back().body, firstBody);
  }

  // Acknowledged: the events leave the queue and the next batch goes at once,
  // until the queue is empty.
  size_t rounds = 0;
  while (queue.Count() > 0 && rounds++ < 20) {
    requests->back().answered({200, AcknowledgeAll(requests->back().body), ""});
    uploader.Pump(now);
    if (queue.Count() > 0) {
      ASSERT_TRUE(uploader.InFlight());
    }
  }
  EXPECT_EQ(queue.Count(), 0u);
  std::set<std::string> delivered;
  for (const auto& r : *requests)
    for (const auto& id : IdsOf(r.body)) delivered.insert(id);
  EXPECT_EQ(delivered.size(), 9u);  // five, and four queued during the waits

  // Empty: it waits for an event (Notify) or a minute.
  const size_t sent = requests->size();
  uploader.Pump(now + 1.0);
  queue.Enqueue(Json{{"n", 5}});
  uploader.Pump(now + 2.0);
  EXPECT_EQ(requests->size(), sent);
  uploader.Notify();
  uploader.Pump(now + 2.1);
  ASSERT_EQ(requests->size(), sent + 1);
  requests->back().answered({200, AcknowledgeAll(requests->back().body), ""});
  uploader.Pump(now + 2.2);
  queue.Enqueue(Json{{"n", 6}});
  uploader.Pump(now + 61.0);
  EXPECT_EQ(requests->size(), sent + 1);
  uploader.Pump(now + 62.3);
  EXPECT_EQ(requests->size(), sent + 2);
}

TEST_F(AnalyticsQueueTest, AnAnswerAfterTheUploaderStoppedIsDropped) {
  AnalyticsQueue queue(path);
  queue.Enqueue(Json{{"n", 1}});
  auto transport = std::make_unique<LaterTransport>();
  auto requests = transport->requests;
  {
    AnalyticsUploader uploader(queue, std::move(transport), UploaderSettings{"http://127.0.0.1:1/", 10, 1.0, 1.0, 100});
    uploader.Pump(0.0);
    ASSERT_EQ(requests->size(), 1u);
  }
  requests->back().answered({200, AcknowledgeAll(requests->back().body), ""});
  EXPECT_EQ(queue.Count(), 1u);  // kept, to be sent by the next run
}

// A browser's data folder is in memory and gone on a reload; the queue
// comes back from the page's storage (here a mirror in memory).
TEST_F(AnalyticsQueueTest, ThroughAMirrorTheQueueOutlivesItsFolder) {
  auto mirror = std::make_shared<MemoryMirror>();
  PreferenceMirror::Set(mirror);
  struct Unset {
    ~Unset() { PreferenceMirror::Set(nullptr); }
  } unset;
  std::vector<std::string> ids;
  {
    AnalyticsQueue queue(path);
    for (int i = 0; i < 3; ++i) ids.push_back(queue.Enqueue(Json{{"n", i}}));
    EXPECT_TRUE(queue.Remove({ids[1]}));
  }
  // The preference store's own upkeep leaves the queue's entry alone.
  PreferenceMirror::PersistFrom(dir.string());
  auto kept = mirror->Read(AnalyticsQueue::kFileName);
  ASSERT_TRUE(kept.has_value());
  EXPECT_NE(kept->find(ids[0]), std::string::npos);
  EXPECT_EQ(kept->find(ids[1]), std::string::npos);

  std::filesystem::remove_all(dir);  // the reload
  AnalyticsQueue reopened(path);
  auto events = reopened.Peek(10);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, ids[0]);
  EXPECT_EQ(events[1].id, ids[2]);
  EXPECT_EQ(events[1].event["n"], 2);

  // A folder that has the file wins over the kept copy.
  const std::string fourth = reopened.Enqueue(Json{{"n", 3}});
  mirror->entries.clear();
  EXPECT_EQ(AnalyticsQueue(path).Count(), 3u);

  // A storage that refuses (full) costs the copy, never the event.
  mirror->full = true;
  const std::string fifth = reopened.Enqueue(Json{{"n", 4}});
  EXPECT_EQ(reopened.Count(), 4u);
  EXPECT_FALSE(mirror->Read(AnalyticsQueue::kFileName).has_value());
  mirror->full = false;
  EXPECT_TRUE(reopened.Remove({fourth}));
  kept = mirror->Read(AnalyticsQueue::kFileName);
  ASSERT_TRUE(kept.has_value());
  EXPECT_NE(kept->find(fifth), std::string::npos);
  EXPECT_EQ(kept->find(fourth), std::string::npos);
}

TEST_F(AnalyticsQueueTest, WithoutAnEndpointNothingIsSent) {
  AnalyticsOutbox outbox(path, CreateDefaultTransport(), UploaderSettings{});
  outbox.Add(Json{{"n", 1}});
  EXPECT_EQ(outbox.uploader(), nullptr);
  EXPECT_EQ(outbox.queue().Count(), 1u);
}

}  // namespace
}  // namespace updraft::game
