// ttusim --http: the JSON API of the live page, read while the example app
// and raw peers talk to the simulator; faults set over HTTP; the event
// stream, its end when a client goes away, and a clean stop with streams open.
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "sim_http.h"

namespace simtest {
namespace {

using namespace std::chrono;

#ifdef TTUSIM_TEST_HTTP

// Gives the suite its name; the behaviour is all in HttpSimFixture. The build without cpp-httplib
// uses the same suite name for its single skipped test.
class SimHttp : public HttpSimFixture {};

// Runs a program to its end; returns its exit status, its output in *out.
int RunToEnd(const std::vector<std::string> &argv, std::string *out) {
  // Every argument goes between single quotes, so the shell leaves spaces and brackets such as
  // "[::1]80" alone. An argument must not contain a single quote itself.
  std::string line;
  for (const std::string &a : argv) line += "'" + a + "' ";
  // The error output is joined to the standard output, so messages written to either can be
  // searched by the caller.
  FILE *p = popen((line + "2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  // The pipe has been read to its end before this call, so the program cannot be stuck on a full
  // pipe while pclose waits for it.
  const int st = pclose(p);
  // The result is -1 when the shell did not exit normally, and also when popen failed, so it
  // cannot be mistaken for an exit status of 0..255.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The example app (and the emulator it needs in a cross build).
std::string DemoAppPath() {
#ifdef DEMO_APP_PATH
  return DEMO_APP_PATH;
#else
  return "";
#endif
}

// Publishes values for a device of the model "meter" and does not wait for the answer; callers
// look for the effect through the API or the stream. The points are pasted in as they are and must
// be a complete JSON array.
void Report(Peer &peer, const std::string &app, const std::string &dev, const std::string &points,
            const std::string &token = "r1") {
  peer.publish(app + "/dataCenter/JSON/set/request/meter/" + dev,
               R"({"token":")" + token + R"(","timestamp":"2026-01-01T00:00:00.000+0800","body":)" +
                   points + "}");
}

TEST_F(SimHttp, ExampleAppTrafficShowsInTheApi) {
  // The skip comes before startHttp, so a build without the app starts no simulator here.
  if (DemoAppPath().empty()) GTEST_SKIP() << "example app not built";
  startHttp();
  std::vector<std::string> argv{DemoAppPath(), broker_.address(), "demoApp"};
#ifdef DEMO_APP_EMULATOR
  // In a cross build the emulator becomes the program to run, and the app with its arguments
  // follows as the emulator's own arguments.
  if (*DEMO_APP_EMULATOR) argv.insert(argv.begin(), DEMO_APP_EMULATOR);
#endif
  std::string output;
  ASSERT_EQ(RunToEnd(argv, &output), 0) << output;  // every request answered, so taken in

  // The app, its count of messages and its last message.
  Json apps = api("/api/apps");
  // The pointers from FindBy point into the document, so apps has to stay alive as long as demo is
  // used.
  const cJSON *demo = FindBy(cJSON_GetObjectItem(apps.get(), "apps"), "app", "demoApp");
  ASSERT_TRUE(demo) << sim_.output();
  EXPECT_GE(Num(demo, {"messages"}), 8);
  EXPECT_EQ(Str(demo, "topic").rfind("demoApp/dataCenter/JSON/", 0), 0u) << Str(demo, "topic");
  EXPECT_TRUE(Has(cJSON_GetObjectItem(demo, "payload"), "token"));
  EXPECT_EQ(Str(demo, "prefix"), "");

  // Its model with three points, its device on its port.
  Json devices = api("/api/devices?model=demoMeter");
  const cJSON *model = FindBy(cJSON_GetObjectItem(devices.get(), "models"), "model", "demoMeter");
  ASSERT_TRUE(model);
  EXPECT_EQ(Num(model, {"points"}), 3);
  // With "?model=" the answer has "model", the full description of that one model, beside
  // "models", the list with a number of points for each.
  const cJSON *points = cJSON_GetObjectItem(cJSON_GetObjectItem(devices.get(), "model"), "body");
  for (const char *name : {"Ua", "Ia", "P"}) EXPECT_TRUE(FindBy(points, "name", name)) << name;
  const cJSON *devs = cJSON_GetObjectItem(devices.get(), "devices");
  ASSERT_EQ(cJSON_GetArraySize(devs), 1);
  const cJSON *dev = cJSON_GetArrayItem(devs, 0);
  EXPECT_EQ(Str(dev, "model"), "demoMeter");
  EXPECT_EQ(Str(dev, "port"), "RS485-1");
  EXPECT_EQ(Str(dev, "appname"), "demoApp");
  // The device name is read from the answer and not written into the test. The value queries below
  // depend on it.
  const std::string name = Str(dev, "dev");

  // The values it reported, under the device name it was given.
  Json list = api("/api/values");
  const cJSON *entry = FindBy(cJSON_GetObjectItem(list.get(), "devices"), "dev", name);
  ASSERT_TRUE(entry) << name;
  EXPECT_EQ(Num(entry, {"points"}), 3);
  Json values = api("/api/values?dev=" + name);
  EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(values.get(), "found")));
  const cJSON *vals = cJSON_GetObjectItem(values.get(), "points");
  const std::pair<const char *, const char *> expected[] = {{"Ua", "231.5"}, {"Ia", "12.04"}, {"P", "2.78"}};
  // The points are found by name, so the test does not depend on the order in which the API lists
  // them.
  for (const auto &[point, val] : expected) {
    const cJSON *p = FindBy(vals, "name", point);
    ASSERT_TRUE(p) << point;
    EXPECT_EQ(Str(p, "val"), val) << point;
  }

  // Counts and latencies of the services it used.
  Json stats = api("/api/stats");
  // Nothing else in this test asks for the version, so the count can be exact. Where the number
  // may be higher the checks use a lower bound.
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "received"}), 1);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/version", "answered"}), 1);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/report", "answered"}), 1);
  EXPECT_GE(Num(stats.get(), {"services", "esdk/deviceInfo", "answered"}), 1);
  const double mean = Num(stats.get(), {"services", "dataCenter/version", "latencyMs"});
  // Num gives -1 for a missing member, so this also proves that a latency was recorded.
  EXPECT_GE(mean, 0);
  EXPECT_GE(Num(stats.get(), {"services", "dataCenter/version", "maxLatencyMs"}), mean);
  EXPECT_GE(Num(stats.get(), {"traffic", "dataCenter", "requests"}), 8);

  Json modules = api("/api/modules");
  const cJSON *dc = FindBy(cJSON_GetObjectItem(modules.get(), "modules"), "app", "dataCenter");
  ASSERT_TRUE(dc);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(dc, "views")), 3);
}

TEST_F(SimHttp, ValuesArePagedAndFiltered) {
  startHttp();
  std::string points;
  for (int i = 1; i <= 250; ++i) {
    char name[8];
    // The numbers are padded to three digits, so sorting by text and sorting by number give the
    // same order, p001 to p250, and the expected first names hold for either.
    snprintf(name, sizeof name, "p%03d", i);
    points += std::string(points.empty() ? "" : ",") + R"({"name":")" + name + R"(","val":")" +
              std::to_string(i) + R"("})";
  }
  // A single command loads all 250 points, and its acknowledgement means they are in place before
  // the first query.
  Json ack = peer_->control(R"({"cmd":"realtime","dev":"bulk","model":"m","points":[)" + points + "]}");
  ASSERT_EQ(Num(ack.get(), {"points"}), 250);

  struct Case {
    const char *query;
    // The total counts the points that pass the filter, before paging; shown counts those on the
    // page. The filter "p24" passes p240 to p249, so the total is 10, and offset 8 leaves p248 and
    // p249.
    double total, shown;
    // Null stands for an empty page, where there is no first name to compare.
    const char *first;
  } cases[] = {
      {"dev=bulk", 250, 100, "p001"},
      {"dev=bulk&offset=200&limit=100", 250, 50, "p201"},
      {"dev=bulk&filter=P24", 10, 10, "p240"},  // any letter case
      {"dev=bulk&filter=p24&offset=8", 10, 2, "p248"},
      {"dev=bulk&limit=0", 250, 0, nullptr},
      {"dev=bulk&limit=abc&offset=-5", 250, 100, "p001"},  // malformed: defaults, clamped
      {"dev=bulk&limit=999999", 250, 250, "p001"},         // at most 5000
      {"dev=bulk&offset=400", 250, 0, nullptr},
      {"dev=nothing", 0, 0, nullptr},
  };
  for (const Case &c : cases) {
    Json doc = api(std::string("/api/values?") + c.query);
    const cJSON *shown = cJSON_GetObjectItem(doc.get(), "points");
    EXPECT_EQ(Num(doc.get(), {"total"}), c.total) << c.query;
    EXPECT_EQ(cJSON_GetArraySize(shown), c.shown) << c.query;
    if (c.first) {
      EXPECT_EQ(Str(cJSON_GetArrayItem(shown, 0), "name"), c.first) << c.query;
    }
  }
  // An unknown device is not an HTTP error: api insists on status 200, and "found" carries the
  // result. Only an unknown path gives 404.
  Json missing = api("/api/values?dev=nothing");
  EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItem(missing.get(), "found")));
  EXPECT_EQ(get("/api/nothing").status, 404);
}

TEST_F(SimHttp, FaultsFollowTheRulesOfTheControlTopic) {
  startHttp();
  // The first two rows set faults that the rest of the test relies on. The other rows must leave
  // nothing behind, which the list of exactly two faults proves later.
  struct Case {
    std::string body;
    const char *type;
    int status;
    const char *error;  // part of the error text
  } cases[] = {
      {R"({"rule":"version:drop:1"})", "application/json", 200, nullptr},
      {R"({"service":"getModel","mode":"delay","arg":150})", "application/json", 200, nullptr},
      {R"({"service":"x","mode":"bogus"})", "application/json", 400, "unknown fault mode"},
      {R"({"service":"x","mode":"drop","count":0})", "application/json", 400, "count"},
      {R"({"rule":"version"})", "application/json", 400, "WORD:MODE"},
      {R"({"rule":5})", "application/json", 400, "rule"},
      {"not json", "application/json", 400, "JSON object"},
      {"[1]", "application/json", 400, "JSON object"},
      {R"({"rule":"version:drop"})", "text/plain", 415, "Content-Type"},
  };
  for (const Case &c : cases) {
    HttpAnswer a = post("/api/faults", c.body, c.type);
    EXPECT_EQ(a.status, c.status) << c.body << ": " << a.body;
    if (c.error) {
      EXPECT_NE(Str(a.json.get(), "error").find(c.error), std::string::npos) << a.body;
    }
  }
  // A page of another site may not change faults; nor may a foreign host name.
  HttpAnswer foreign = post("/api/faults", R"({"rule":"*:drop"})", "application/json",
                            {{"Origin", "http://example.com"}});
  EXPECT_EQ(foreign.status, 403) << foreign.body;
  // The get helper takes no headers, so the client is called directly to send a foreign "Host".
  // Even a reading request is refused then.
  EXPECT_EQ(Read(client_->Get("/api/faults", {{"Host", "rebound.example.com"}})).status, 403);

  // Both faults are in force, for the control topic too.
  Json faults = api("/api/faults");
  const cJSON *list = cJSON_GetObjectItem(faults.get(), "faults");
  ASSERT_EQ(cJSON_GetArraySize(list), 2) << cJSON_PrintUnformatted(faults.get());
  EXPECT_EQ(Str(FindBy(list, "service", "version"), "mode"), "drop");
  // The third part of the rule "version:drop:1" is the count. For the delay set with "arg", the
  // list shows the value as "ms".
  EXPECT_EQ(Num(FindBy(list, "service", "version"), {"count"}), 1);
  EXPECT_EQ(Num(FindBy(list, "service", "getModel"), {"ms"}), 150);
  // The acknowledgement of the stats command lists the faults as well, so this compares the view
  // of the control topic with that of the API.
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(settle().get(), "faults")), 2);

  // The counted drop takes the next version request only.
  peer_->request(kVersionReq, "v1");
  peer_->request(kVersionReq, "v2");
  // The second answer is awaited first. Requests are handled in order, so once v2 is answered v1
  // has been dealt with, and a short wait of 300 ms is enough to show that it was dropped.
  EXPECT_TRUE(answer("v2").topic.size());
  EXPECT_FALSE(answer("v1", milliseconds(300)).topic.size());
  Json after = api("/api/faults");
  // A fault whose count is used up leaves the list; it does not stay there with a count of 0.
  EXPECT_FALSE(FindBy(cJSON_GetObjectItem(after.get(), "faults"), "service", "version"));

  // Cleared one by one, then all at once.
  EXPECT_EQ(del("/api/faults?service=getModel").status, 200);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(api("/api/faults").get(), "faults")), 0);
  EXPECT_EQ(post("/api/faults", R"({"rule":"*:status=BAD"})").status, 200);
  EXPECT_EQ(post("/api/faults", R"({"rule":"version:token=x"})").status, 200);
  // Without "service" the deletion covers all faults, and its answer already holds the resulting
  // empty list.
  HttpAnswer cleared = del("/api/faults");
  EXPECT_EQ(cleared.status, 200);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(cleared.json.get(), "faults")), 0);
  EXPECT_TRUE(sim_.waitFor("FAULT cleared for all services", seconds(3)));
}

TEST_F(SimHttp, SoeRecordsEventsAndTransModeApps) {
  startHttp();
  peer_->publish("app7/dataCenter/JSON/set/request/SOE",
                 R"({"token":"s1","timestamp":"2026-01-01T00:00:00.000+0800","body":{"model":"meter",)"
                 R"("dev":"dev1","event":"Ua_over","status":"1","timestamp":"2026-01-01T00:00:00.000+0800",)"
                 R"("occurnum":"1","data":[{"name":"Ua","val":"260"}]}})");
  peer_->publish("app7/Broadcast/JSON/report/notification/meter/dev1",
                 R"({"token":"n1","timestamp":"2026-01-01T00:00:00.000+0800","body":[{"name":"Ua","val":"260"}]})");
  peer_->publish("USER/TERM/app8/dataCenter/JSON/get/request/version",
                 R"({"token":"t1","timestamp":"2026-01-01T00:00:00.000+0800"})");
  // The messages travel through the broker while the API is read directly, so the first readings
  // may be too early. The condition waits for both the SOE record and the broadcast event.
  Json soe = waitApi("/api/soe", [](const cJSON *d) {
    return Num(d, {"total"}) == 1 && cJSON_GetArraySize(cJSON_GetObjectItem(d, "events")) == 1;
  });
  // This is checked again because waitApi also returns its last answer when the time runs out.
  EXPECT_EQ(Num(soe.get(), {"total"}), 1);
  const cJSON *rec = cJSON_GetArrayItem(cJSON_GetObjectItem(soe.get(), "records"), 0);
  EXPECT_EQ(Str(rec, "dev"), "dev1");
  EXPECT_EQ(Str(rec, "event"), "Ua_over");
  const cJSON *event = cJSON_GetArrayItem(cJSON_GetObjectItem(soe.get(), "events"), 0);
  EXPECT_EQ(Str(event, "app"), "app7");
  EXPECT_EQ(Str(event, "topic"), "app7/Broadcast/JSON/report/notification/meter/dev1");
  EXPECT_EQ(Str(cJSON_GetObjectItem(event, "payload"), "token"), "n1");

  // The request of app8 was published last. Once that app is listed, the two earlier messages of
  // app7 have been counted too, which makes the exact 2 below possible.
  Json apps = waitApi("/api/apps", [](const cJSON *d) {
    return FindBy(cJSON_GetObjectItem(d, "apps"), "app", "app8") != nullptr;
  });
  const cJSON *trans = FindBy(cJSON_GetObjectItem(apps.get(), "apps"), "app", "app8");
  ASSERT_TRUE(trans);
  EXPECT_EQ(Str(trans, "prefix"), "USER/TERM");
  EXPECT_EQ(Num(FindBy(cJSON_GetObjectItem(apps.get(), "apps"), "app", "app7"), {"messages"}), 2);
}

// Reads the event stream on a thread of its own until stopped or closed.
class StreamReader {
 public:
  explicit StreamReader(const std::string &url) : client_(url) {
    // The read timeout is well above the second between two keep-alive lines, so a quiet stream
    // does not end by itself.
    client_.set_read_timeout(30);
    thread_ = std::thread([this] {
      // The call blocks for the life of the stream and hands over each piece as it arrives. The
      // receiver returns false once stop_ is set, which makes the client give up the connection.
      client_.Get("/api/stream", [this](const char *data, size_t len) {
        std::lock_guard<std::mutex> g(mu_);
        text_.append(data, len);
        return !stop_;
      });
      // Set however the stream ended, by close or by the server, so a test that has not called
      // close can use it to see the server's end.
      done_ = true;
    });
  }
  ~StreamReader() {
    // The order matters: without the stop request the join would wait until the server ended the
    // stream. The request is noticed when the next piece arrives, at the latest with a keep-alive
    // line while the server is running.
    close();
    thread_.join();
  }
  // Only asks for the end and returns at once; the thread is joined in the destructor.
  void close() {
    std::lock_guard<std::mutex> g(mu_);
    stop_ = true;
  }
  bool waitFor(const std::string &part, milliseconds timeout) {
    const auto end = steady_clock::now() + timeout;
    while (steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> g(mu_);
        // The search covers everything received since the start, so a text that has already
        // appeared is found at once. Callers look for texts that have not occurred before.
        if (text_.find(part) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
  }
  bool done() const { return done_; }
  // Returns a copy taken under the lock, since the reading thread may append at any time.
  std::string text() const {
    std::lock_guard<std::mutex> g(mu_);
    return text_;
  }

 private:
  httplib::Client client_;
  mutable std::mutex mu_;
  std::string text_;
  // Guarded by mu_, unlike done_, which is read without the lock and therefore atomic.
  bool stop_ = false;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

TEST_F(SimHttp, StreamCarriesValuesAndEndsWithItsClient) {
  startHttp();
  StreamReader reader(url_);
  // The greeting shows that the stream is open. A report sent earlier could pass before the server
  // knew this listener.
  ASSERT_TRUE(reader.waitFor("event: hello", seconds(10)));
  Report(*peer_, "app1", "meter1", R"([{"name":"Ua","val":"230.1","quality":"0"}])");
  ASSERT_TRUE(reader.waitFor(R"("val":"230.1")", seconds(10))) << reader.text();
  const std::string text = reader.text();
  const size_t at = text.find("event: values\ndata: ");
  ASSERT_NE(at, std::string::npos) << text;
  // The 20 is the length of "event: values", the line break and "data: " (13 + 1 + 6). The JSON
  // runs from there to the end of its line.
  Json data(cJSON_Parse(text.substr(at + 20, text.find('\n', at + 20) - at - 20).c_str()));
  EXPECT_EQ(Str(data.get(), "dev"), "meter1");
  EXPECT_EQ(Str(data.get(), "model"), "meter");
  EXPECT_EQ(Str(cJSON_GetArrayItem(cJSON_GetObjectItem(data.get(), "points"), 0), "name"), "Ua");
  EXPECT_EQ(Num(api("/api/stats").get(), {"http", "streams"}), 1);

  // While nothing happens the writer waits: a keep-alive line a second, not a busy loop.
  auto pings = [&] {
    const std::string t = reader.text();
    size_t n = 0;
    for (size_t at = t.find(": ping"); at != std::string::npos; at = t.find(": ping", at + 1)) ++n;
    return n;
  };
  // Two or three lines are expected in 2.5 seconds. The bounds of 1 and 10 leave room for a slow
  // machine but still catch a writer that has stopped or one that spins.
  const size_t before = pings();
  std::this_thread::sleep_for(milliseconds(2500));
  EXPECT_GE(pings() - before, 1u);
  EXPECT_LE(pings() - before, 10u);

  // The client goes away: the server's writer finds out and ends.
  reader.close();
  // The report gives the server something to send. The reader sees its stop request when that
  // piece arrives and drops the connection, which the server can then notice.
  Report(*peer_, "app1", "meter1", R"([{"name":"Ua","val":"230.2"}])", "r2");
  const auto end = steady_clock::now() + seconds(15);
  // The server learns of the lost client with some delay, so the number of open streams is polled
  // for up to 15 seconds.
  while (Num(api("/api/stats").get(), {"http", "streams"}) != 0 && steady_clock::now() < end)
    std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(Num(api("/api/stats").get(), {"http", "streams"}), 0);
}

TEST_F(SimHttp, StopsCleanlyWithStreamsOpen) {
  startHttp();
  StreamReader a(url_), b(url_);
  ASSERT_TRUE(a.waitFor("event: hello", seconds(10)));
  ASSERT_TRUE(b.waitFor("event: hello", seconds(10)));
  peer_.reset();
  const auto begin = steady_clock::now();
  // SIGINT is used here, while TearDown stops with SIGTERM; both must end with status 0. TearDown
  // finds the process ended and does not stop it again.
  EXPECT_EQ(sim_.stop(SIGINT), 0) << sim_.output();
  EXPECT_LT(steady_clock::now() - begin, seconds(20));
  // The server ended both streams.
  const auto end = steady_clock::now() + seconds(10);
  while (!(a.done() && b.done()) && steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(20));
  // Neither reader was asked to stop, so both can be done only because the server's side ended.
  EXPECT_TRUE(a.done() && b.done());
}

// The HTTP threads read what the receive thread writes; under ThreadSanitizer
// a race ends ttusim with an error, which the clean stop of TearDown catches.
TEST_F(SimHttp, ApiPolledWhileTrafficRuns) {
  startHttp();
  std::atomic<bool> stop{false};
  std::atomic<int> polls{0}, failures{0};
  std::vector<std::thread> pollers;
  for (int t = 0; t < 3; ++t) {
    // Each thread has a client of its own and starts at another path, so different documents are
    // read at the same time.
    pollers.emplace_back([&, t] {
      httplib::Client c(url_);
      const char *paths[] = {"/api/apps", "/api/devices", "/api/values", "/api/values?dev=meter1",
                             "/api/soe", "/api/stats", "/api/faults", "/api/modules"};
      for (size_t i = static_cast<size_t>(t); !stop; ++i) {
        auto r = c.Get(paths[i % 8]);
        if (!r || r->status != 200) ++failures;
        ++polls;
      }
    });
  }
  StreamReader reader(url_);
  constexpr int kReports = 200;
  for (int i = 0; i < kReports; ++i) {
    Report(*peer_, "app1", "meter1",
           R"([{"name":"Ua","val":")" + std::to_string(i) + R"("},{"name":"p)" + std::to_string(i % 7) +
               R"(","val":"1"}])",
           "r" + std::to_string(i));
    // This holds for i = 0, 20, up to 180, so ten times. The faults are changed over the control
    // topic and over HTTP, so both ways of writing the list run against the readers.
    if (i % 20 == 0) {
      peer_->request(kVersionReq, "v" + std::to_string(i));
      peer_->control(R"({"cmd":"fault","service":"getModel","mode":"delay","arg":5,"count":1})");
      post("/api/faults", R"({"rule":"guid:drop:2"})");
      peer_->publish("app2/Broadcast/JSON/report/notification/meter/meter1",
                     R"({"token":"n","timestamp":"t","body":[{"name":"Ua","val":"1"}]})");
    }
  }
  Json stats = waitApi("/api/stats", [](const cJSON *d) {
    return Num(d, {"services", "dataCenter/report", "received"}) == kReports;
  });
  // The pollers run until this flag is set and must be joined before the test returns, since
  // destroying a joinable std::thread ends the program. No assertion that could leave the test
  // early may come between their start and the join.
  stop = true;
  for (auto &t : pollers) t.join();
  EXPECT_GT(polls.load(), 0);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Num(stats.get(), {"services", "dataCenter/report", "received"}), kReports);
  // The value "199" occurs in the last report only, so finding it shows that the stream kept up to
  // the end of the traffic.
  EXPECT_TRUE(reader.waitFor(R"("val":")" + std::to_string(kReports - 1) + "\"", seconds(10)));
}

// Uses no fixture, because ttusim has to end by itself here and there is no running simulator to
// stop. Status 1 means that the address could not be opened, 2 that the argument was malformed.
TEST(SimHttpProcess, RefusesABadOrBusyAddress) {
  ttutest::Broker broker;
  struct Case {
    std::string arg;
    int status;
    const char *message;
  } cases[] = {
      {"127.0.0.1:" + std::to_string(broker.port()), 1, "cannot listen"},  // the broker's port
      {"70000", 2, "bad --http"},
      {"::1:80", 2, "brackets"},
      {"[::1]80", 2, "bad --http"},
      {"host:", 2, "PORT"},
  };
  for (const Case &c : cases) {
    std::string output;
    // RunToEnd returns only when the program has ended, so a row with an address that ttusim
    // accepts would leave the test waiting.
    EXPECT_EQ(RunToEnd({ttutest::SimPath(), "--broker", broker.address(), "--http", c.arg}, &output),
              c.status)
        << c.arg << ": " << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arg << ": " << output;
  }
}

#else

TEST(SimHttp, NeedsCppHttplib) {
  GTEST_SKIP() << "test program built without cpp-httplib (e.g. a cross build): live page not tested";
}

#endif

}  // namespace
}  // namespace simtest
