// The console sink: the lines failing calls of each family print reach the
// app's sink and nothing reaches standard output or error; a null sink
// gives the streams back; a sink may call the library (its own prints go to
// standard output, nothing deadlocks); and the sink can be replaced while
// several threads print, no line lost, split or handed to a sink replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "broker.h"
#include "init_param.h"
#include "ttuapp/dbc.h"
#include "ttuapp/hdb.h"
#include "ttuapp/mqtt.h"
#include "ttuapp/osl.h"
#include "ttuapp/rdb.h"
#include "wait.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Collects what the sink is handed, one entry per call.
struct Lines {
  std::mutex mu;
  std::vector<std::string> got;

  static void Sink(const char *line, void *ctx) {
    auto *self = static_cast<Lines *>(ctx);
    std::lock_guard<std::mutex> g(self->mu);
    self->got.emplace_back(line);
  }
  std::vector<std::string> Taken() {
    std::lock_guard<std::mutex> g(mu);
    return got;
  }
  bool HasPrefix(const std::string &prefix) {
    std::lock_guard<std::mutex> g(mu);
    for (const std::string &l : got)
      if (l.compare(0, prefix.size(), prefix) == 0 && !l.empty() && l.back() == '\n') return true;
    return false;
  }
};

std::string TempDir() {
  char pattern[] = "/tmp/ttu_console_XXXXXX";
  const char *made = mkdtemp(pattern);
  return made ? made : "/tmp";
}

// Both standard streams, captured at the descriptor by gtest (dup2 onto a
// temporary file), so that a write behind the console's back shows.
struct Streams {
  Streams() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  // Ends the capture; what reached fd 1 and fd 2.
  std::pair<std::string, std::string> Take() {
    fflush(nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {out, err};
  }
};

struct Row {
  const char *name;
  // Runs the failing call; returns the lines the sink must have got. With
  // exact false they are prefixes of lines the sink got among others (a
  // task's lines, with return codes and start-up lines around them).
  std::function<std::vector<std::string>(const std::string &dir, Lines &sink)> run;
  bool exact;
};

const Row kRows[] = {
    {"DataCenterModelFileMissing",
     [](const std::string &dir, Lines &) -> std::vector<std::string> {
       const std::string path = dir + "/missing.json";
       EXPECT_EQ(DBC_setmodel_byfile(path.c_str(), 100), -1);
       return {"LoadFromFile " + path + " FAIL !!! \n"};
     },
     true},
    {"StoreSearchUnderAnImpossibleDirectory",  // the store's standard-error line
     [](const std::string &dir, Lines &) -> std::vector<std::string> {
       DBC_SetHistoryDir((dir + "/no/such/dir").c_str());
       EXPECT_EQ(HDB_Event_Search("s1", 0, nullptr, nullptr, nullptr, nullptr), 0);
       return {"Can't open database: unable to open database file\n"};
     },
     true},
    {"CompositeConfigurationMissing",
     [](const std::string &dir, Lines &) -> std::vector<std::string> {
       const std::string path = dir + "/missing.cfg";
       EXPECT_EQ(EXP_Init(path.c_str(), nullptr), 0);
       return {"File open failed path=" + path + ".\n"};
     },
     true},
    {"JournalRootRefused",
     [](const std::string &, Lines &) -> std::vector<std::string> {
       HDB104_SetJournalRoot(nullptr);
       return {"HDB104_SetJournalRoot: root ignored (null or longer than " +
               std::to_string(HDB104_JOURNAL_ROOT_LEN - 1) +
               " characters), journals stay under " HDB104_JOURNAL_ROOT "\n"};
     },
     true},
    {"HexDumpInLines",
     [](const std::string &, Lines &) -> std::vector<std::string> {
       unsigned char bytes[33];
       for (int i = 0; i < 33; ++i) bytes[i] = static_cast<unsigned char>(i);
       PrintfBuffer(0, "dump: ", bytes, 33);
       std::string first = "dump: ";
       for (int i = 0; i < 32; ++i) {
         char hex[4];
         snprintf(hex, sizeof hex, "%02X ", i);
         first += hex;
       }
       return {first + "\n", "20 \n"};
     },
     true},
    // Printed by the connection tasks, on their own threads.
    {"DataCenterTaskWithoutABroker",
     [](const std::string &, Lines &sink) -> std::vector<std::string> {
       TDbcInitParam p = ttutest::InitParam("tcp://127.0.0.1:1", "consoleApp");
       DBC_mqtt_init(&p);
       EXPECT_TRUE(ttutest::WaitUntil(
           [&] { return sink.HasPrefix("DBC Failed to connect, return code "); }, seconds(10)));
       EXPECT_EQ(DBC_disconnect_wait(5000), 1);
       return {"Enter mqtt dbc task.\n", "DBC Failed to connect, return code "};
     },
     false},
    {"FrameworkTaskWithoutABroker",
     [](const std::string &, Lines &sink) -> std::vector<std::string> {
       TDbcInitParam p = ttutest::InitParam("tcp://127.0.0.1:1", "consoleFw");
       EXPECT_NE(MQTT_Init(&p), nullptr);
       EXPECT_TRUE(ttutest::WaitUntil(
           [&] { return sink.HasPrefix("MGNT Failed to connect, return code "); }, seconds(10)));
       EXPECT_EQ(MQTT_Disconnect_wait(5000), 1);
       return {"MGNT Failed to connect, return code "};
     },
     false},
};

void PrintTo(const Row &row, std::ostream *os) { *os << row.name; }

class ConsoleSinkRows : public ::testing::TestWithParam<Row> {};

TEST_P(ConsoleSinkRows, FailingCallHandsItsLinesToTheSinkAlone) {
  const Row &row = GetParam();
  const std::string dir = TempDir();
  Lines sink;
  ttuapp_set_console(&Lines::Sink, &sink);
  std::vector<std::string> want;
  std::pair<std::string, std::string> streams;
  {
    Streams capture;
    want = row.run(dir, sink);
    ttuapp_set_console(nullptr, nullptr);
    streams = capture.Take();
  }
  EXPECT_EQ(streams.first, "") << "on standard output";
  EXPECT_EQ(streams.second, "") << "on standard error";
  const std::vector<std::string> got = sink.Taken();
  if (row.exact) {
    EXPECT_EQ(got, want);
  } else {
    for (const std::string &w : want) EXPECT_TRUE(sink.HasPrefix(w)) << w;
  }
  for (const std::string &l : got) EXPECT_EQ(l.find('\n'), l.size() - 1) << "one line a call: " << l;
}

INSTANTIATE_TEST_SUITE_P(Families, ConsoleSinkRows, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row> &i) { return i.param.name; });

TEST(ConsoleSink, NullGivesTheStreamsBack) {
  const std::string dir = TempDir();
  const std::string path = dir + "/missing.json";
  Lines sink;
  ttuapp_set_console(&Lines::Sink, &sink);
  ttuapp_set_console(nullptr, &sink);  // the context goes with the sink
  Streams capture;
  EXPECT_EQ(DBC_setmodel_byfile(path.c_str(), 100), -1);
  DBC_SetHistoryDir((dir + "/no/such/dir").c_str());
  EXPECT_EQ(HDB_Event_Search("s1", 0, nullptr, nullptr, nullptr, nullptr), 0);
  const auto streams = capture.Take();
  EXPECT_EQ(streams.first, "LoadFromFile " + path + " FAIL !!! \n");
  EXPECT_EQ(streams.second, "Can't open database: unable to open database file\n");
  EXPECT_TRUE(sink.Taken().empty());
}

// Runs f on a thread of its own; false when it has not returned within the
// bound (a deadlock: the process is then ended, the thread cannot be joined).
// Called while Streams captures both streams.
bool ReturnsWithin(std::function<void()> f, seconds bound) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ended = done->get_future();
  std::thread([f, done] {
    f();
    done->set_value();
  }).detach();
  if (ended.wait_for(bound) == std::future_status::ready) return true;
  // Called with both streams captured: give them back to report.
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  fprintf(stderr, "deadlock: still running after %d s\n", static_cast<int>(bound.count()));
  fflush(nullptr);
  std::_Exit(1);
}

struct Reentrant {
  std::string missing;
  std::vector<std::string> got;
  bool logs = false;
  static void Sink(const char *line, void *ctx) {
    auto *self = static_cast<Reentrant *>(ctx);
    self->got.emplace_back(line);
    // The library again, from inside the sink: a failing call, an app log
    // line, and the sink's own replacement by itself.
    DBC_setmodel_byfile(self->missing.c_str(), 100);
    if (self->logs) ILog_WriteLog(ILOG_INFO, 1, nullptr, 0, "from the sink %d\n", 1);
    ttuapp_set_console(&Reentrant::Sink, self);
  }
};

TEST(ConsoleSink, SinkCallingTheLibraryPrintsToStandardOutput) {
  const std::string dir = TempDir();
  ASSERT_EQ(ILog_Init(dir.c_str(), "app.log", ILOG_INFO), 1);
  Reentrant r;
  r.missing = dir + "/inner.json";
  r.logs = true;
  ttuapp_set_console(&Reentrant::Sink, &r);
  Streams capture;
  const std::string outer = dir + "/outer.json";
  EXPECT_TRUE(ReturnsWithin([&] { EXPECT_EQ(DBC_setmodel_byfile(outer.c_str(), 100), -1); },
                            seconds(10)));
  // An app log line goes to the sink too; the sink logging again does not
  // wait for the log writer's lock.
  EXPECT_TRUE(ReturnsWithin([] { ILog_WriteLog(ILOG_INFO, 1, nullptr, 0, "app %d\n", 2); },
                            seconds(10)));
  ttuapp_set_console(nullptr, nullptr);
  const auto streams = capture.Take();
  const std::string inner = "LoadFromFile " + r.missing + " FAIL !!! \n";
  EXPECT_EQ(r.got, (std::vector<std::string>{"LoadFromFile " + outer + " FAIL !!! \n", "app 2\n"}));
  EXPECT_EQ(streams.first, inner + "from the sink 1\n" + inner + "from the sink 1\n");
  std::ifstream log(dir + "/app.log");
  std::stringstream text;
  text << log.rdbuf();
  // The line the sink logged while "app 2" was being written comes first.
  EXPECT_EQ(text.str(), "from the sink 1\nfrom the sink 1\napp 2\n");
}

// The usual app: its sink writes each console line to its log, and its
// threads log while library calls print on others. Nothing waits for
// itself or for another thread.
void LogLine(const char *line, void *) { ILog_WriteLog(ILOG_INFO, 1, nullptr, 0, "%s", line); }

TEST(ConsoleSink, SinkLoggingWhileThreadsLogAndPrint) {
  const std::string dir = TempDir();
  ASSERT_EQ(ILog_Init(dir.c_str(), "app.log", ILOG_INFO), 1);
  const std::string missing = dir + "/missing.json";
  constexpr int kEach = 300;
  ttuapp_set_console(&LogLine, nullptr);
  Streams capture;
  EXPECT_TRUE(ReturnsWithin(
      [&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t) {
          threads.emplace_back([] {
            for (int i = 0; i < kEach; ++i) ILog_WriteLog(ILOG_INFO, 1, nullptr, 0, "app line\n");
          });
          threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) DBC_setmodel_byfile(missing.c_str(), 100);
          });
        }
        for (std::thread &t : threads) t.join();
      },
      seconds(30)));
  ttuapp_set_console(nullptr, nullptr);
  const auto streams = capture.Take();
  std::ifstream log(dir + "/app.log");
  std::stringstream text;
  text << log.rdbuf();
  const auto count = [](const std::string &in, const std::string &what) {
    long n = 0;
    for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
  };
  const std::string failed = "LoadFromFile " + missing + " FAIL !!! \n";
  // An app line is logged, then logged again by the sink it was echoed to
  // (that copy's echo, from inside the sink, goes to standard output).
  EXPECT_EQ(count(text.str(), "app line\n"), 2 * 2 * kEach);
  EXPECT_EQ(count(text.str(), failed), 2 * kEach);
  EXPECT_EQ(count(streams.first, "app line\n"), 2 * kEach);
  EXPECT_EQ(count(streams.first, failed), 2 * kEach);
}

// An app forwarding its console over MQTT: the sink publishes each line it
// gets, also the framework's own publish traces (debug level 1).
struct Forwarder {
  std::mutex mu;
  std::vector<std::string> got;
  static void Sink(const char *line, void *ctx) {
    auto *self = static_cast<Forwarder *>(ctx);
    {
      std::lock_guard<std::mutex> g(self->mu);
      self->got.emplace_back(line);
    }
    mqtt_publish("console/line", 0, line, static_cast<int>(strlen(line)));
  }
};

TEST(ConsoleSink, SinkPublishingTheFrameworksTracesDoesNotWaitForItself) {
  ttutest::Broker broker;
  TDbcInitParam p = ttutest::InitParam(broker.address(), "consoleFw", 1);
  ASSERT_NE(MQTT_Init(&p), nullptr);
  ASSERT_TRUE(ttutest::WaitUntil([] { return MQTT_GetConnectionStatus() == 1; }, seconds(10)));
  Forwarder f;
  ttuapp_set_console(&Forwarder::Sink, &f);
  Streams capture;
  EXPECT_TRUE(ReturnsWithin([] { EXPECT_EQ(mqtt_publish("a/b", 0, "x", 1), 0); }, seconds(10)));
  ttuapp_set_console(nullptr, nullptr);
  const auto streams = capture.Take();
  EXPECT_EQ(f.got, (std::vector<std::string>{"topic:a/b\n", "message:x\n"}));
  // The sink's own publishes are traced to standard output.
  EXPECT_EQ(streams.first,
            "topic:console/line\nmessage:topic:a/b\n\ntopic:console/line\nmessage:message:x\n\n");
  EXPECT_EQ(MQTT_Disconnect_wait(5000), 1);
}

// Counts whole lines; any other text handed over is a split or mixed print.
struct Counter {
  std::atomic<long> lines{0};
  std::atomic<long> bad{0};
  std::atomic<bool> running{false};
  std::string want;
  static void Sink(const char *line, void *ctx) {
    auto *self = static_cast<Counter *>(ctx);
    if (self->running.exchange(true)) self->bad++;  // two calls at once
    if (self->want != line) self->bad++;
    self->lines++;
    self->running = false;
  }
};

TEST(ConsoleSink, ThreadsPrintWhileTheSinkIsReplaced) {
  const std::string dir = TempDir();
  const std::string path = dir + "/missing.json";
  const std::string line = "LoadFromFile " + path + " FAIL !!! \n";
  Counter a, b;
  a.want = b.want = line;
  constexpr int kThreads = 4, kEach = 400;
  Streams capture;
  std::atomic<int> printing{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) DBC_setmodel_byfile(path.c_str(), 100);
      printing--;
    });
  Counter *const order[3] = {&a, &b, nullptr};
  Counter *previous = nullptr;
  int swaps = 0;
  while (printing > 0) {
    Counter *next = order[swaps % 3];
    ttuapp_set_console(next ? &Counter::Sink : nullptr, next);
    // Once replaced, the previous sink is not running and not called again.
    if (previous) {
      const long settled = previous->lines;
      EXPECT_FALSE(previous->running);
      std::this_thread::sleep_for(milliseconds(1));
      EXPECT_EQ(previous->lines, settled);
    } else {
      std::this_thread::sleep_for(milliseconds(1));
    }
    previous = next;
    ++swaps;
  }
  for (std::thread &t : threads) t.join();
  ttuapp_set_console(nullptr, nullptr);
  const auto streams = capture.Take();
  EXPECT_GT(swaps, 2);
  EXPECT_EQ(a.bad + b.bad, 0);
  // Every print reached one place, whole.
  long onStdout = 0;
  for (size_t at = streams.first.find(line); at != std::string::npos;
       at = streams.first.find(line, at + line.size()))
    ++onStdout;
  EXPECT_EQ(streams.first.size(), static_cast<size_t>(onStdout) * line.size());
  EXPECT_EQ(a.lines + b.lines + onStdout, kThreads * kEach);
}

}  // namespace
