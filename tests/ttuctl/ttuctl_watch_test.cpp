// ttuctl watch against ttusim: notifications, change reports and SOE
// requests of other apps, one line each as they arrive, in both forms and
// through filters, until SIGINT or SIGTERM ends the watch with status 0.
#include <signal.h>

#include <algorithm>

#include "ttuctl_fixture.h"

namespace ctltest {
namespace {

// Drives the ttuctl program as a child process in watch mode while the fixture sends it messages
// from other apps. Each test starts the watch and waits for its ready line, sends a fixed set of
// messages, waits for the last ones to be printed, then stops the child with a signal and compares
// its output. Control requests and direct publishes arrive over separate connections, so the tests
// rely on order only within one of them.
class TtuctlWatch : public TtuctlTest {
 protected:
  void SetUp() override { StartSim(); }
  void TearDown() override {
    // A test that returns early on a failed ASSERT leaves the child running; it is killed before
    // the base class tears down what it is connected to.
    if (watch_.running()) watch_.stop(SIGKILL);
    TtuctlTest::TearDown();
  }

  void StartWatch(const std::vector<std::string> &args, const std::string &ready) {
    std::vector<std::string> cmd = TtuctlCommand();
    // cmd[0] is the program itself and is passed to start() separately, so only the words after it
    // are copied.
    std::vector<std::string> rest(cmd.begin() + 1, cmd.end());
    rest.insert(rest.end(), {"--broker", broker_.address(), "--app", "watcher"});
    // The test's own words come last, so they may begin with another global option, as in --json
    // watch.
    rest.insert(rest.end(), args.begin(), args.end());
    watch_.start(cmd[0], rest);
    // The ready line is the sign that the subscriptions exist; messages sent before it could be
    // missed.
    ASSERT_TRUE(watch_.waitFor(ready, std::chrono::seconds(10))) << watch_.output();
  }

  // Lines of the watch that are arrivals (the ready line aside).
  std::vector<std::string> Arrivals() const {
    std::vector<std::string> out;
    // rfind with position 0 is a starts-with test, so every line the tool prefixes with its own
    // name is dropped.
    for (const auto &l : watch_.lines())
      if (l.rfind("ttuctl: ", 0) != 0) out.push_back(l);
    return out;
  }

  // extdata is pasted in as raw JSON, so callers pass a complete array such as [] and not a plain
  // text.
  void Soe(const std::string &dev, const std::string &event, const std::string &extdata) {
    Control(R"({"cmd":"soe","from":"app9","body":[{"model":"m1","dev":")" + dev +
            R"(","event":")" + event +
            R"(","status":"1","timestamp":"2024-05-01T08:00:00.250+0800","extdata":)" + extdata +
            "}]}");
  }

  // The payload holds neither sender nor device: both stand only in the topic, from which the
  // expected "m1/d1" and "(from app9)" have to come.
  void Report(const std::string &dev, const std::string &body) {
    Publish("app9/Broadcast/JSON/report/notification/m1/" + dev,
            R"({"token":"r1","timestamp":"2024-05-01T08:00:00.000+0800","datatype":"0","body":)" +
                body + "}");
  }

  ttutest::Process watch_;
};

TEST_F(TtuctlWatch, OneLinePerArrivalUntilSigint) {
  StartWatch({"watch"}, "ttuctl: watching parameter, read, write, control, report, soe "
                        "(SIGINT or SIGTERM stops)");
  Control(R"({"cmd":"notify","kind":"parameter","model":"m1","dev":"d1","from":"app9"})");
  Control(R"({"cmd":"notify","kind":"parameter_read","model":"m1","dev":"d1","from":"app9",)"
          R"("body":[{"name":"CT","value":""},{"name":"PT","value":""}]})");
  Control(R"({"cmd":"notify","kind":"parameter_write","model":"m1","dev":"d1","from":"app9",)"
          R"("type":"response","body":[{"name":"CT","value":"6"}]})");
  Control(R"({"cmd":"notify","kind":"control","model":"m1","dev":"d1","from":"app9",)"
          R"("type":"response","body":{"cmd_obj":"sw1","cmd_code":"open","result_code":3}})");
  Soe("d1", "YX1", "[]");
  Soe("d1", "YX2", R"([{"name":"Ia","val":"0.5","timestamp":"2024-05-01T08:00:00.250+0800"}])");
  Report("d1", R"([{"name":"Ua","val":"230.1","quality":"0"},{"name":"Ia","val":"5"}])");

  // The question marks stand for the arrival time, which no test can predict.
  const std::vector<std::string> want = {
      "??:??:??.???  parameter  m1/d1",
      "??:??:??.???  read  m1/d1  request  CT  PT",
      "??:??:??.???  write  m1/d1  response  CT=6",
      "??:??:??.???  control  m1/d1  response  obj=sw1  code=open  result=3",
      "??:??:??.???  soe  d1  YX1=1  at 2024-05-01 08:00:00.250",
      "??:??:??.???  soe  d1  YX2=1  at 2024-05-01 08:00:00.250  Ia=0.5",
      "??:??:??.???  report  m1/d1  Ua=230.1  Ia=5  (from app9)",
  };
  // One wait per connection, each for the last message sent there: once both are seen, the earlier
  // ones must have been printed too.
  ASSERT_TRUE(watch_.waitFor("(from app9)", std::chrono::seconds(5))) << watch_.output();
  ASSERT_TRUE(watch_.waitFor("YX2=1", std::chrono::seconds(5))) << watch_.output();
  EXPECT_EQ(watch_.stop(SIGINT), 0) << watch_.output();

  // Notifications and SOE requests come over one connection in the order
  // sent; the change report over the other.
  std::vector<std::string> got = Arrivals();
  // Checked before the loop indexes got by want's positions; it also catches a line printed twice.
  ASSERT_EQ(got.size(), want.size()) << watch_.output();
  auto report = std::find_if(got.begin(), got.end(),
                             [](const std::string &l) { return l.find("  report  ") != l.npos; });
  ASSERT_NE(report, got.end());
  // Moves the report to the end and keeps the others in order: read, report, write becomes read,
  // write, report.
  std::rotate(report, report + 1, got.end());
  for (size_t i = 0; i < want.size(); ++i) {
    std::string pattern = want[i];
    std::replace(pattern.begin(), pattern.end(), '?', '*');
    EXPECT_TRUE(Glob(pattern, got[i])) << "want " << want[i] << "\ngot  " << got[i];
  }
}

TEST_F(TtuctlWatch, JsonLinesOfTheFilteredKindsUntilSigterm) {
  StartWatch({"--json", "watch", "report/d1", "soe"},
             "ttuctl: watching report, soe (SIGINT or SIGTERM stops)");
  // Sent first, on the connection the SOE requests come by: not watched.
  Control(R"({"cmd":"notify","kind":"parameter","model":"m1","dev":"d1","from":"app9"})");
  // Has to be filtered out by device. It precedes the d1 report on the same connection, so it
  // would already be printed when that one is seen.
  Report("d2", R"([{"name":"Ua","val":"1"}])");
  Report("d1", R"([{"name":"Ua","val":"230.1","quality":"0","timestamp":"t1"}])");
  Soe("d2", "YX9", "[]");
  Soe("d1", "YX1", R"([{"name":"Ia","val":"0.5","timestamp":""}])");
  ASSERT_TRUE(watch_.waitFor(R"("event":"YX1")", std::chrono::seconds(5))) << watch_.output();
  ASSERT_TRUE(watch_.waitFor(R"("kind":"report")", std::chrono::seconds(5))) << watch_.output();
  EXPECT_EQ(watch_.stop(SIGTERM), 0) << watch_.output();

  const char *want[] = {
      R"({"kind":"report","from":"app9","model":"m1","dev":"d1","datatype":"0",)"
      R"("values":[{"name":"Ua","value":"230.1","quality":"0","timestamp":"t1"}]})",
      R"({"kind":"soe","dev":"d2","event":"YX9","state":1,"data":[]})",
      R"({"kind":"soe","dev":"d1","event":"YX1","state":1,)"
      R"("timestamp":"2024-05-01 08:00:00.250","data":[{"name":"Ia","value":"0.5"}]})",
  };
  std::vector<Json> docs;
  for (const auto &line : Arrivals()) {
    docs.emplace_back(cJSON_Parse(line.c_str()));
    ASSERT_TRUE(cJSON_IsObject(docs.back().get())) << "not one JSON object: " << line;
    EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItemCaseSensitive(docs.back().get(), "time")));
  }
  // The exact count proves the filtering: the parameter notification or the d2 report would make
  // it more than three.
  ASSERT_EQ(docs.size(), std::size(want)) << watch_.output();
  // Matched in any order, because the report may land before, between or after the SOE lines.
  for (const char *w : want) {
    Json doc(cJSON_Parse(w));
    std::string why;
    const bool found = std::any_of(docs.begin(), docs.end(), [&](const Json &d) {
      return JsonSubset(doc.get(), d.get(), &why);
    });
    EXPECT_TRUE(found) << "no arrival like " << w << "\n" << watch_.output();
  }
}

}  // namespace
}  // namespace ctltest
