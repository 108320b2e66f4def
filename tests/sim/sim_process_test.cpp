// ttusim as a program: command line, exit statuses, signals, reconnection,
// the log, and the --db file.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "sim_fixture.h"

namespace simtest {
namespace {

using namespace std::chrono;

// Runs the simulator as a separate program and checks what a user or a supervising process would
// see of it. The command-line cases run it to its end through a shell pipe. The other tests start
// it from the fixture, send it requests through the fixture's peer, and then look at its log
// output, its exit status or its database file. Two parameterised suites repeat one test body, one
// for the two stop signals and one for the log with and without --quiet.
struct RunResult {
  int status = -1;
  std::string output;
};

// Runs ttusim to its end with the arguments (no broker involved).
RunResult RunToExit(const std::string &args) {
  RunResult r;
  // The shell splits args at spaces, which is how one string such as "--db
  // /nonexistent-dir/x/y.db" becomes an option and its value. It also joins stderr to stdout, so
  // usage and error text land in the same output.
  FILE *p = popen((ttutest::SimPath() + " " + args + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  // Only a normal exit yields a status. Anything else stays -1, which equals none of the expected
  // values.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

TEST(SimCommandLine, ExitStatusAndMessages) {
  struct Case {
    const char *args;
    int status;
    const char *text;
  } cases[] = {
      {"--help", 0, "--fault RULE"},
      {"--bogus", 2, "Usage: ttusim"},
      {"stray", 2, "unexpected argument"},
      {"--broker", 2, "Usage: ttusim"},
      {"--fault version:explode", 2, "bad --fault"},
      {"--fault version:delay", 2, "needs =MS"},
      {"--fault version:drop:0", 2, "count"},
      {"--db /nonexistent-dir/x/y.db", 1, "cannot open --db"},
  };
  for (const Case &c : cases) {
    RunResult r = RunToExit(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << c.args << "\n" << r.output;
  }
}

using SimProcess = SimFixture;

class SimStop : public SimFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SimStop, ExitsWithStatusZeroEvenWithAnswerPending) {
  // A pending delayed answer must not hold up the stop.
  start({"--fault", "version:delay=20000"});
  peer_->request(kVersionReq, "pending");
  // The FAULT line shows the request was taken before the signal goes out. Without this wait the
  // stop could come first, with no answer pending.
  ASSERT_TRUE(sim_.waitFor("FAULT dataCenter/version", seconds(3))) << sim_.output();
  auto t0 = steady_clock::now();
  EXPECT_EQ(sim_.stop(GetParam()), 0) << sim_.output();
  // The bound of 5 s is far below the 20000 ms delay, so a stop that waited for the answer would
  // fail here.
  EXPECT_LT(steady_clock::now() - t0, seconds(5));
  EXPECT_NE(sim_.output().find("ttusim stopped"), std::string::npos) << sim_.output();
  EXPECT_TRUE(peer_->answers().empty());
}

INSTANTIATE_TEST_SUITE_P(Sim, SimStop, ::testing::Values(SIGTERM, SIGINT));

TEST_F(SimProcess, ReconnectsAndResubscribesAfterBrokerRestart) {
  start();
  peer_->request(kVersionReq, "before");
  ASSERT_FALSE(answer("before").topic.empty());
  // The old peer is dropped before the broker goes down and connectPeer supplies one afterwards,
  // so the simulator alone has to recover by itself.
  peer_.reset();
  broker_.restart();
  ASSERT_TRUE(sim_.waitFor("ttusim reconnected", seconds(15))) << sim_.output();
  connectPeer();
  // The log line shows just the connection. An answer to a new request shows the subscriptions are
  // back too.
  peer_->request(kVersionReq, "after");
  EXPECT_FALSE(answer("after").topic.empty()) << sim_.output();
  EXPECT_TRUE(peer_->control(R"({"cmd":"stats"})"));
}

class SimLog : public SimFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SimLog, ShowsTrafficAndFaultsQuietKeepsFaults) {
  bool quiet = GetParam();
  std::vector<std::string> args{"--fault", "version:token:1"};
  if (quiet) args.push_back("--quiet");
  start(args);
  peer_->request(kVersionReq, "logged");
  // Waits by topic and not by token, because the fault in force concerns the token of this very
  // answer.
  ASSERT_FALSE(peer_->waitTopic(kVersionResp, seconds(3)).topic.empty()) << sim_.output();
  settle();
  EXPECT_TRUE(sim_.waitFor("FAULT dataCenter/version: version token", seconds(1))) << sim_.output();
  bool rx = false, tx = false;
  for (const std::string &l : sim_.lines()) {
    rx |= l.find(" RX app1/dataCenter/JSON/get/request/version {") != std::string::npos &&
          l.find("logged") != std::string::npos;
    tx |= l.find(" TX dataCenter/app1/JSON/get/response/version {") != std::string::npos;
  }
  EXPECT_EQ(rx, !quiet) << sim_.output();
  EXPECT_EQ(tx, !quiet) << sim_.output();
}

INSTANTIATE_TEST_SUITE_P(Sim, SimLog, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return i.param ? "Quiet" : "Verbose";
                         });

TEST_F(SimProcess, DbOptionCreatesTheStoreTable) {
  char dir[] = "/tmp/ttusimdb.XXXXXX";
  // mkdtemp writes the final name over the X's, so dir has to be a writable array and not a
  // pointer to a literal.
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/state.db";
  start({"--db", path});
  peer_->request(kVersionReq, "db");
  ASSERT_FALSE(answer("db").topic.empty());
  // The program is stopped before the file is opened, so the check reads what it left on disk.
  EXPECT_EQ(sim_.stop(), 0);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt *st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM kv", -1, &st, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  // count(*) gives one row even for an empty table, so no stored key is needed. A missing kv table
  // already fails in the prepare step above.
  EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
  sqlite3_finalize(st);
  sqlite3_close(db);
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace simtest
