// Unit tests of ttusim's parts: the store backends, fault rules and the
// fault table, the scheduler, and the topic helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "fault.h"
#include "module.h"
#include "scheduler.h"
#include "store.h"

namespace {

using namespace ttusim;
using namespace std::chrono;

// A temporary directory removed with its files.
struct TempDir {
  // mkdtemp() writes the generated name over the six X's, so the template must be a writable array
  // and not a pointer to a literal. The member path copies the result, since t ends with the
  // constructor.
  TempDir() {
    char t[] = "/tmp/ttusimstore.XXXXXX";
    path = mkdtemp(t);
  }
  // The negation uses up the result of system(), as a plain cast to void does not quiet every
  // compiler about an ignored result.
  ~TempDir() { (void)!system(("rm -rf " + path).c_str()); }
  std::string path;
};

// The parameter picks the backend: true for SQLite, false for memory. Each TEST_P below runs once
// per backend, so both are held to the same behaviour.
class SimStoreBackend : public ::testing::TestWithParam<bool> {
 protected:
  // A failed ASSERT here makes gtest skip the test body, so the bodies may use store_ without
  // checking it.
  void SetUp() override {
    if (GetParam()) {
      std::string error;
      store_ = OpenSqliteStore(dir_.path + "/s.db", &error);
      ASSERT_TRUE(store_) << error;
    } else {
      store_ = OpenMemoryStore();
    }
  }
  // Declared before store_ because members are destroyed in reverse order: the store goes first,
  // and only then is the directory with its database file removed.
  TempDir dir_;
  std::unique_ptr<Store> store_;
};

// A second put() under the same key replaces the value, and erase() tells whether there was
// something to remove, hence true and then false. value_or("") turns a missing entry into a plain
// mismatch instead of reading an empty optional.
TEST_P(SimStoreBackend, PutGetReplaceErase) {
  EXPECT_FALSE(store_->get("models", "m1"));
  ASSERT_TRUE(store_->put("models", "m1", R"({"a":1})"));
  EXPECT_EQ(store_->get("models", "m1").value_or(""), R"({"a":1})");
  ASSERT_TRUE(store_->put("models", "m1", "[2]"));
  EXPECT_EQ(store_->get("models", "m1").value_or(""), "[2]");
  EXPECT_FALSE(store_->get("devices", "m1")) << "namespaces are separate";
  EXPECT_TRUE(store_->erase("models", "m1"));
  EXPECT_FALSE(store_->erase("models", "m1"));
  EXPECT_FALSE(store_->get("models", "m1"));
}

// The keys go in as b, a, c, so a list in insertion order would fail. The "a" of namespace q must
// not appear among the three entries of p.
TEST_P(SimStoreBackend, ListIsPerNamespaceOrderedByKey) {
  ASSERT_TRUE(store_->put("p", "b", "2"));
  ASSERT_TRUE(store_->put("p", "a", "1"));
  ASSERT_TRUE(store_->put("p", "c", "\"x\""));
  ASSERT_TRUE(store_->put("q", "a", "9"));
  auto l = store_->list("p");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], std::make_pair(std::string("a"), std::string("1")));
  EXPECT_EQ(l[1].first, "b");
  EXPECT_EQ(l[2].second, "\"x\"");
  EXPECT_TRUE(store_->list("none").empty());
}

// A refused put() must leave nothing behind, which the get() after the two refusals checks. The
// empty text counts as broken JSON, while the empty key further down is an ordinary key.
TEST_P(SimStoreBackend, RejectsTextThatIsNotJsonAndKeepsOddKeysLiterally) {
  EXPECT_FALSE(store_->put("p", "k", "{broken"));
  EXPECT_FALSE(store_->put("p", "k", ""));
  EXPECT_FALSE(store_->get("p", "k"));
  // The quotes and the semicolon would end a statement early if namespace or key were pasted into
  // SQL text. Both must come back unchanged through get() and list().
  const std::string odd = "it's'; DROP TABLE kv; --";
  ASSERT_TRUE(store_->put(odd, odd, "true"));
  ASSERT_TRUE(store_->put("p", "", "null"));
  EXPECT_EQ(store_->get(odd, odd).value_or(""), "true");
  EXPECT_EQ(store_->get("p", "").value_or(""), "null");
  EXPECT_EQ(store_->list(odd).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sim, SimStoreBackend, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           // gtest appends this to the test name, so it has to be unique per
                           // parameter and made of letters, digits or underscores.
                           return i.param ? "Sqlite" : "Memory";
                         });

TEST(SimStore, SqliteKeepsValuesAcrossReopen) {
  TempDir dir;
  std::string path = dir.path + "/state.db", error;
  {
    // This store lives only in the inner block, so it is destroyed before the file is opened again
    // and the later reads cannot come from its memory. The erase has to survive as well as the
    // puts.
    auto s = OpenSqliteStore(path, &error);
    ASSERT_TRUE(s) << error;
    ASSERT_TRUE(s->put("soe", "1", R"({"v":"a"})"));
    ASSERT_TRUE(s->put("soe", "2", R"({"v":"b"})"));
    ASSERT_TRUE(s->erase("soe", "1"));
  }
  auto s = OpenSqliteStore(path, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_FALSE(s->get("soe", "1"));
  EXPECT_EQ(s->get("soe", "2").value_or(""), R"({"v":"b"})");
  EXPECT_EQ(s->list("soe").size(), 1u);
}

TEST(SimStore, SqliteReportsAnUnusableFile) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(OpenSqliteStore(dir.path + "/missing/x.db", &error));
  EXPECT_FALSE(error.empty());
  FILE *f = fopen((dir.path + "/junk.db").c_str(), "w");
  fputs("this is not an SQLite database, but long enough to be looked at...........", f);
  fclose(f);
  // error still holds the text of the first failure, so only the null result says anything here.
  EXPECT_FALSE(OpenSqliteStore(dir.path + "/junk.db", &error));
}

// A rule reads service:mode, then an optional =value and an optional :count. Without a count the
// field is -1. The value of delay and stale lands in ms and leaves arg empty; token, status and
// garble keep theirs as text in arg.
TEST(SimFaultRule, ParsesEveryMode) {
  struct Case {
    const char *rule;
    const char *service;
    FaultMode mode;
    const char *arg;
    int ms;
    int count;
  } cases[] = {
      {"version:drop", "version", FaultMode::Drop, "", 0, -1},
      {"version:drop:2", "version", FaultMode::Drop, "", 0, 2},
      {"version:delay=150", "version", FaultMode::Delay, "", 150, -1},
      {"version:delay=0:3", "version", FaultMode::Delay, "", 0, 3},
      {"*:token", "*", FaultMode::Token, "", 0, -1},
      {"version:token=abc:1", "version", FaultMode::Token, "abc", 0, 1},
      {"version:status", "version", FaultMode::Status, "", 0, -1},
      {"version:status=BUSY", "version", FaultMode::Status, "BUSY", 0, -1},
      {"dataCenter/version:stale=20", "dataCenter/version", FaultMode::Stale, "", 20, -1},
      {"version:none", "version", FaultMode::None, "", 0, -1},
      {"*:garble", "*", FaultMode::Garble, "", 0, -1},
      {"getModel:garble=nul:2", "getModel", FaultMode::Garble, "nul", 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    Fault f;
    std::string error;
    ASSERT_TRUE(ParseFaultRule(c.rule, &f, &error)) << error;
    EXPECT_EQ(f.service, c.service);
    EXPECT_EQ(f.mode, c.mode);
    EXPECT_EQ(f.arg, c.arg);
    EXPECT_EQ(f.ms, c.ms);
    EXPECT_EQ(f.count, c.count);
  }
}

// Delay and stale need a number, drop takes no value, and a count must be a positive number that
// fits an int. In "version:token=a:b" the second colon starts the count, and "b" is not one.
TEST(SimFaultRule, RejectsMalformedRules) {
  for (const char *rule : {"version", ":drop", "version:", "version:explode", "version:delay",
                           "version:delay=", "version:delay=abc", "version:delay=-5",
                           "version:drop=1", "version:drop:0", "version:drop:x",
                           "version:stale", "version:token=a:b", "version:drop:99999999999",
                           "version:garble=bogus", "version:garble="}) {
    Fault f;
    std::string error;
    EXPECT_FALSE(ParseFaultRule(rule, &f, &error)) << rule;
    EXPECT_FALSE(error.empty()) << rule;
  }
}

TEST(SimFaultTable, PrefersTheNarrowestEntryAndCountsDown) {
  FaultTable t;
  Fault f;
  std::string e;
  ASSERT_TRUE(ParseFaultRule("*:drop", &f, &e));
  t.set(f);
  ASSERT_TRUE(ParseFaultRule("version:token:2", &f, &e));
  t.set(f);
  ASSERT_TRUE(ParseFaultRule("dataCenter/version:status:1", &f, &e));
  t.set(f);
  // take() uses up one count of the entry it returns. No match and a None entry look the same
  // through this helper.
  auto mode = [&](const char *app, const char *name) {
    auto got = t.take(app, name);
    return got ? got->mode : FaultMode::None;
  };
  // The entry for app and service wins once and is spent, then the plain service entry answers
  // twice, for different apps. After that only "*" is left, which has no count and keeps
  // answering.
  EXPECT_EQ(mode("dataCenter", "version"), FaultMode::Status);
  EXPECT_EQ(mode("dataCenter", "version"), FaultMode::Token);
  EXPECT_EQ(mode("esdk", "version"), FaultMode::Token);  // plain word: any app
  EXPECT_EQ(mode("dataCenter", "version"), FaultMode::Drop);
  EXPECT_EQ(mode("dataCenter", "model"), FaultMode::Drop);
  // Spent entries leave the table, so just "*" remains.
  EXPECT_EQ(t.list().size(), 1u);

  // A none rule removes the entry for its service: the size of 1 further down counts version
  // alone.
  ASSERT_TRUE(ParseFaultRule("*:none", &f, &e));
  t.set(f);
  EXPECT_EQ(mode("dataCenter", "version"), FaultMode::None);
  ASSERT_TRUE(ParseFaultRule("version:delay=5", &f, &e));
  t.set(f);
  ASSERT_TRUE(ParseFaultRule("version:drop", &f, &e));
  t.set(f);  // replaces, not adds
  EXPECT_EQ(t.list().size(), 1u);
  EXPECT_EQ(mode("dataCenter", "version"), FaultMode::Drop);
  t.clear();
  EXPECT_EQ(mode("dataCenter", "version"), FaultMode::None);
}

TEST(SimScheduler, RunsJobsInDueOrderAndDiscardsThemOnStop) {
  Scheduler s;
  std::mutex mu;
  std::vector<int> order;
  // v is captured by value because the parameter is gone by the time the job runs; mu and order
  // are shared by reference.
  auto push = [&](int v) {
    return [&, v] {
      std::lock_guard<std::mutex> g(mu);
      order.push_back(v);
    };
  };
  // Taken before anything is queued, so the measured time cannot come out shorter than the delay
  // of 20 ms.
  auto t0 = steady_clock::now();
  std::atomic<long> firstAt{0};
  // Queued first but due last, so running in queue order would give 3, 1, 2. Jobs 1 and 2 have
  // equal delays and must keep the order in which they were queued.
  s.after(milliseconds(80), push(3));
  s.after(milliseconds(20), [&] {
    firstAt = duration_cast<milliseconds>(steady_clock::now() - t0).count();
    push(1)();
  });
  s.after(milliseconds(20), push(2));
  std::atomic<bool> never{false};
  s.after(seconds(30), [&] { never = true; });
  // The 30 second job stays pending, so the wait ends at one job left, or after about 200 times 5
  // ms. The extra sleep lets the last job finish should it leave the count before it has run.
  for (int i = 0; i < 200 && s.pending() > 1; ++i) std::this_thread::sleep_for(milliseconds(5));
  std::this_thread::sleep_for(milliseconds(20));
  {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  }
  EXPECT_GE(firstAt, 20);
  auto stopAt = steady_clock::now();
  s.stop();
  // stop() must not wait for the job that is still 30 seconds away.
  EXPECT_LT(steady_clock::now() - stopAt, seconds(1));
  EXPECT_FALSE(never);
  s.after(milliseconds(0), [&] { never = true; });  // ignored after stop
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(never);
}

TEST(SimTopics, SplitAndMatchWords) {
  std::string_view lv[5], tail;
  // Seven words into five slots: the array takes a to e and the unsplit rest goes to tail.
  EXPECT_EQ(SplitTopic("a/b/c/d/e/f/g", lv, 5, &tail), 5u);
  EXPECT_EQ(lv[4], "e");
  EXPECT_EQ(tail, "f/g");
  // An empty level counts as a word, so "a//c" gives three. The tail must be reset, as it still
  // held "f/g" from the call before.
  EXPECT_EQ(SplitTopic("a//c", lv, 5, &tail), 3u);
  EXPECT_EQ(lv[1], "");
  EXPECT_EQ(tail, "");

  struct Case {
    const char *pattern, *words;
    bool match;
  } cases[] = {
      {"version", "version", true},     {"version", "versions", false},
      {"version", "version/x", false},  {"+/+", "m1/d1", true},
      {"+/+", "m1", false},             {"+/+", "m1//", false},
      {"+", "", false},                 {"AcqMgtApp/TransTxFrm", "AcqMgtApp/TransTxFrm", true},
  };
  // A "+" stands for exactly one word that is not empty: "m1" has too few words for "+/+", "m1//"
  // too many, and "" does not match "+". Plain words must match whole, so "version" does not
  // accept "versions".
  for (const Case &c : cases) EXPECT_EQ(MatchWords(c.pattern, c.words), c.match) << c.pattern << " " << c.words;
}

}  // namespace
