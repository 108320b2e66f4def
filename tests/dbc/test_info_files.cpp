// Information, statistics and file calls of the data-center client against
// ttusim over a real broker (with a sandbox directory for the file
// commands), and against answers made up to show the parsing rules:
// refused statuses, missing members, out-of-range numbers, listing lines.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "dbc_fixture.h"
#include "wire_helpers.h"

namespace ttutest {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Answers the requests on one topic in the data center's place (the
// simulator's own answer is dropped by a fault) with the request's token
// (and tokenTail after it) followed by fixed members.
class FixedAnswer {
 public:
  // The members text is pasted into the answer as it stands, so it must be a valid run of JSON
  // members without the outer braces. With words "info" and op "get", requests are taken from
  // app1/dataCenter/JSON/get/request/info and answered on dataCenter/app1/JSON/get/response/info.
  FixedAnswer(const std::string &broker, const std::string &words, const std::string &op,
              std::string members, std::string tokenTail = "")
      : peer_(broker, "fake-dc") {
    const std::string response = "dataCenter/app1/JSON/" + op + "/response/" + words;
    // The strings are captured by value because the handler outlives the constructor. It also
    // holds this, so the object has to stay where it was built.
    peer_.onMessage([this, response, members, tokenTail](const Message &m) {
      Json j(cJSON_Parse(m.payload.c_str()));
      // cJSON accepts a null tree here and returns null, so a request that does not parse is
      // answered with an empty token instead of crashing the handler.
      const cJSON *t = cJSON_GetObjectItem(j.get(), "token");
      const std::string token = cJSON_IsString(t) ? t->valuestring : "";
      // Token and tail go in unescaped, which lets a test pass a JSON escape as the tail and have
      // the client decode it.
      peer_.publish(response, R"({"token":")" + token + tokenTail + R"(",)" + members + "}");
    });
    // Subscribing comes last, so that no request can arrive before the handler is set.
    peer_.subscribe("app1/dataCenter/JSON/" + op + "/request/" + words);
  }

 private:
  Peer peer_;
};

// The sandbox is a directory inside the temporary one, which leaves room for outside.txt next to
// it: a file that a command escaping the sandbox could reach, and whose survival the tests check.
class DbcInfoFiles : public DbcTest {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "dbc_sandbox_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    base_ = tmpl;
    box_ = base_ + "/box";
    fs::create_directories(box_ + "/app1/logs");
    fs::create_directories(box_ + "/app2");
    // The sizes matter to the tests: 1000 bytes under app1, 24 under app2 and 5 in readme.txt.
    std::ofstream(box_ + "/app1/logs/run.log") << std::string(1000, 'x');
    std::ofstream(box_ + "/app2/data.bin") << std::string(24, 'y');
    std::ofstream(box_ + "/readme.txt") << "hello";
    std::ofstream(base_ + "/outside.txt") << "keep";
  }
  void TearDown() override { fs::remove_all(base_); }
  // Runs the call with its printed output captured.
  static int Captured(const std::function<int()> &call, std::string *out) {
    // The call has to return for the capture to end, and GoogleTest allows one stdout capture at a
    // time, so a captured call must not start another.
    testing::internal::CaptureStdout();
    const int rc = call();
    *out = testing::internal::GetCapturedStdout();
    return rc;
  }
  std::string base_, box_;
};

// ---- information ----

TEST_F(DbcInfoFiles, DbInfoReportsTheDataCenterAndItsApps) {
  Start({"--sandbox", box_});
  Guarded<TDbcDbInfo, 256> info;
  ASSERT_EQ(DBC_get_DBinfo(&info.rec, 2000), 0);
  // 1000 + 24 + 5: the total includes readme.txt, which belongs to no app, and leaves out the file
  // beside the sandbox.
  EXPECT_EQ(F(info.rec.szLoadSize), "1029");
  // These depend on the machine, so only the sign is checked; std::stol throws on a text that is
  // no number, which fails the test too.
  EXPECT_GT(std::stol(F(info.rec.szMemory)), 0);
  EXPECT_GT(std::stoll(F(info.rec.szFlash)), 0);
  EXPECT_TRUE(Shaped(F(info.rec.szRuntime), "*"));
  // The unary plus yields a value, so GoogleTest binds its reference to a temporary and not to the
  // field itself, which a packed record would not allow.
  ASSERT_EQ(+info.rec.nCount, 2);
  EXPECT_EQ(F(info.rec.apps[0].szAppName) + "=" + F(info.rec.apps[0].szWriteFlashSize),
            "app1=1000");
  EXPECT_EQ(F(info.rec.apps[1].szAppName) + "=" + F(info.rec.apps[1].szWriteFlashSize), "app2=24");
  EXPECT_TRUE(info.intact());
}

// The body is taken over before the missing app list makes the call fail. After -1 the texts may
// thus be new while nCount is still the caller's old value, here 5, so the result must be checked
// before the count is used.
TEST_F(DbcInfoFiles, DbInfoWithoutAppStatusKeepsTheTextsAndFails) {
  Start({"--fault", "info:drop"});
  FixedAnswer fake(broker.address(), "info", "get",
                   R"("body":{"runtime":"12","memory":"34","flash":"56","loadsize":")" +
                       std::string(40, 'L') + R"("}})");
  Guarded<TDbcDbInfo, 256> info;
  info.rec.nCount = 5;
  std::string out;
  auto t0 = Clock::now();
  EXPECT_EQ(Captured([&] { return DBC_get_DBinfo(&info.rec, 2000); }, &out), -1);
  // Well below the 2000 ms limit, which shows that the -1 came from the answer and not from
  // waiting.
  EXPECT_LT(ElapsedMs(t0), 1500);
  EXPECT_NE(out.find("mqtt getdb json packet error"), std::string::npos) << out;
  EXPECT_NE(out.find("[app1] DBC_getDBinfo() error!\n"), std::string::npos) << out;
  EXPECT_EQ(F(info.rec.szRuntime), "12");
  EXPECT_EQ(F(info.rec.szMemory), "34");
  EXPECT_EQ(F(info.rec.szFlash), "56");
  // Forty letters were sent and 32 are kept. The field is read by length because a full one has no
  // terminator.
  EXPECT_EQ(std::string(info.rec.szLoadSize, 32), std::string(32, 'L'));
  EXPECT_EQ(+info.rec.nCount, 5);
}

TEST_F(DbcInfoFiles, DbInfoAppListStopsAtItsCapacity) {
  Start({"--fault", "info:drop"});
  std::string apps;
  // Seventy apps exceed the capacity, and the first has an 80-letter name to overfill its field as
  // well.
  for (int i = 0; i < 70; ++i)
    apps += std::string(i ? "," : "") + R"({"appname":")" +
            (i == 0 ? std::string(80, 'A') : "a" + std::to_string(i)) + R"(","writeflashsize":")" +
            std::to_string(i) + R"("})";
  FixedAnswer fake(broker.address(), "info", "get", R"("body":{},"appstatus":["x",)" + apps + "]");
  Guarded<TDbcDbInfo, 256> info;
  ASSERT_EQ(DBC_get_DBinfo(&info.rec, 2000), 0);
  EXPECT_EQ(+info.rec.nCount, DBC_DBINFO_APPS_MAX);
  EXPECT_EQ(std::string(info.rec.apps[0].szAppName, 64), std::string(64, 'A'));
  EXPECT_EQ(F(info.rec.apps[0].szWriteFlashSize), "0");
  // The stray text "x" at the head of the list takes no slot; if it did, a62 would stand here.
  EXPECT_EQ(F(info.rec.apps[63].szAppName), "a63");
  EXPECT_TRUE(info.intact());
}

// ---- statistics ----

TEST_F(DbcInfoFiles, StatisticsCountTheRequestsMade) {
  Start();
  TDbcVersion v;
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  ASSERT_EQ(DBC_get_version(&v, 2000), 0);
  TDbcStatistics st;
  memset(&st, 0, sizeof st);
  ASSERT_EQ(DBC_GetStatistics(&st, 2000), 0);
  // Two version requests and the statistics request itself.
  EXPECT_EQ(+st.nApiCallCount, 3u);
  // Three requests have come in when the figures are made, but only two answers have gone out,
  // hence 3 and 2 times a modest 60 bytes as lower bounds.
  EXPECT_GT(+st.nTotalRxBytes, 3u * 60);
  EXPECT_GT(+st.nTotalTxBytes, 2u * 60);
  EXPECT_GT(+st.fApiCallFreq, 0.0f);
  EXPECT_TRUE(Shaped(F(st.szPowerOnTime), "####-##-## ##:##:##")) << F(st.szPowerOnTime);
}

// A status other than OK turns the result into -1 but does not keep the body from being stored, so
// a filled record is no sign of success.
TEST_F(DbcInfoFiles, RefusedStatisticsStillFillTheRecord) {
  Start({"--fault", "statistics:status=BUSY"});
  TDbcStatistics st;
  memset(&st, 0, sizeof st);
  std::string out;
  auto t0 = Clock::now();
  EXPECT_EQ(Captured([&] { return DBC_GetStatistics(&st, 2000); }, &out), -1);
  EXPECT_LT(ElapsedMs(t0), 1500);
  EXPECT_EQ(out, "[app1] DBC_GetStatistics() error!\n");
  EXPECT_EQ(+st.nApiCallCount, 1u);
  EXPECT_NE(st.szPowerOnTime[0], '\0');
}

TEST_F(DbcInfoFiles, StatisticsNumbersOutOfRangeLeaveTheirFields) {
  Start({"--fault", "statistics:drop"});
  // One misfit per number: -1 is negative, 5e9 exceeds the 32-bit maximum of 4294967295, "12" is a
  // text, and 1e300 exceeds the range of a float. None of them fails the call; each just leaves
  // its field alone.
  FixedAnswer fake(broker.address(), "statistics", "get",
                   R"("status":"OK","body":{"PowerOnTime":")" + std::string(40, 'T') +
                       R"(","APICallCount":-1,"TotalTxBytes":5e9,"TotalRxBytes":"12",)"
                       R"("APICallFreq":1e300})");
  TDbcStatistics st;
  // Every byte is 0x11, so an untouched 32-bit field reads 0x11111111 and differs from a field set
  // to zero.
  memset(&st, 0x11, sizeof st);
  ASSERT_EQ(DBC_GetStatistics(&st, 2000), 0);
  EXPECT_EQ(std::string(st.szPowerOnTime), std::string(31, 'T'));  // 31 and the terminator
  EXPECT_EQ(+st.nApiCallCount, 0x11111111u);
  EXPECT_EQ(+st.nTotalTxBytes, 0x11111111u);
  EXPECT_EQ(+st.nTotalRxBytes, 0x11111111u);  // a text, not a number
  // The float is compared by its bits, which shows that it was not written at all.
  uint32_t freqBits;
  memcpy(&freqBits, &st.fApiCallFreq, sizeof freqBits);
  EXPECT_EQ(freqBits, 0x11111111u);
}

TEST_F(DbcInfoFiles, StatisticsNumbersInRangeAreConverted) {
  Start({"--fault", "statistics:drop"});
  // The values sit on the edges: a lower-case "ok" counts as success, 4294967295 is the largest
  // value that fits, 0 must replace the prefilled bytes, and 12.9 loses its fraction and becomes
  // 12.
  FixedAnswer fake(
      broker.address(), "statistics", "get",
      R"("status":"ok","body":{"PowerOnTime":"2024-01-02 03:04:05","APICallCount":4294967295,)"
      R"("TotalTxBytes":0,"TotalRxBytes":12.9,"APICallFreq":2.5})");
  TDbcStatistics st;
  memset(&st, 0x11, sizeof st);
  ASSERT_EQ(DBC_GetStatistics(&st, 2000), 0);
  EXPECT_EQ(F(st.szPowerOnTime), "2024-01-02 03:04:05");
  EXPECT_EQ(+st.nApiCallCount, 4294967295u);
  EXPECT_EQ(+st.nTotalTxBytes, 0u);
  EXPECT_EQ(+st.nTotalRxBytes, 12u);
  EXPECT_FLOAT_EQ(+st.fApiCallFreq, 2.5f);
}

// ---- file commands ----

struct ListGuard {
  TDbcFileList list;
  // The entries are allocated by the call and owned by the caller. Zeroing first makes the free in
  // the destructor harmless when a call fails without allocating.
  ListGuard() { memset(&list, 0, sizeof list); }
  ~ListGuard() { free(list.pEntries); }
};

TEST_F(DbcInfoFiles, ListingFillsTheEntriesFromTheSandbox) {
  Start({"--sandbox", box_});
  ListGuard g;
  snprintf(g.list.szName, sizeof g.list.szName, "%s", "");
  ASSERT_EQ(DBC_GetFileList(&g.list, 2000), 0);
  ASSERT_EQ(+g.list.nCount, 3);
  ASSERT_NE(static_cast<const void *>(g.list.pEntries), nullptr);
  const TDbcFileEntry &app1 = g.list.pEntries[0];
  EXPECT_EQ(+app1.bIsDir, 1);
  EXPECT_EQ(F(app1.szName), "app1");
  EXPECT_TRUE(Shaped(F(app1.szTime), "####-##-## ##:##:##")) << F(app1.szTime);
  // The entries come as app1, app2, readme.txt, so the file is the third.
  const TDbcFileEntry &readme = g.list.pEntries[2];
  EXPECT_EQ(+readme.bIsDir, 0);
  EXPECT_EQ(static_cast<int>(readme.nSize), 5);
  EXPECT_EQ(F(readme.szName), "readme.txt");

  ListGuard one;
  // An absolute path is accepted too, as long as it lies within the sandbox.
  snprintf(one.list.szName, sizeof one.list.szName, "%s/app1/logs", box_.c_str());
  ASSERT_EQ(DBC_GetFileList(&one.list, 2000), 0);
  ASSERT_EQ(+one.list.nCount, 1);
  EXPECT_EQ(static_cast<int>(one.list.pEntries[0].nSize), 1000);
  EXPECT_EQ(F(one.list.pEntries[0].szName), "run.log");
}

TEST_F(DbcInfoFiles, RemoveAndRenameChangeOnlyTheSandbox) {
  Start({"--sandbox", box_});
  // Both names are relative to the root of the sandbox, not to the directory of the app.
  EXPECT_EQ(DBC_RenameFile("readme.txt", "app2/readme.old", 2000), 0);
  EXPECT_TRUE(fs::exists(box_ + "/app2/readme.old"));
  EXPECT_EQ(DBC_RemoveFile("app2/readme.old", 2000), 0);
  EXPECT_FALSE(fs::exists(box_ + "/app2/readme.old"));

  // Outside the sandbox the data center refuses; the files stay.
  struct Case {
    // The cases are a climb with "..", an absolute path outside, a rename whose target is outside,
    // and a missing new name. The last gives the same result and line as a refusal.
    std::function<int()> call;
    const char *line;
  } cases[] = {
      {[] { return DBC_RemoveFile("../outside.txt", 2000); }, "[app1] DBC_RemoveFile() error!\n"},
      {[&] { return DBC_RemoveFile((base_ + "/outside.txt").c_str(), 2000); },
       "[app1] DBC_RemoveFile() error!\n"},
      {[] { return DBC_RenameFile("app2/data.bin", "../taken.bin", 2000); },
       "[app1] DBC_RenameFile() error!\n"},
      {[] { return DBC_RenameFile("app2/data.bin", nullptr, 2000); },
       "[app1] DBC_RenameFile() error!\n"},
  };
  for (const Case &c : cases) {
    std::string out;
    EXPECT_EQ(Captured(c.call, &out), -1) << c.line;
    // Compared as a whole, so a second line of output would fail as well.
    EXPECT_EQ(out, c.line);
  }
  ListGuard g;
  snprintf(g.list.szName, sizeof g.list.szName, "..");
  std::string out;
  EXPECT_EQ(Captured([&] { return DBC_GetFileList(&g.list, 2000); }, &out), -1);
  EXPECT_EQ(out, "[app1] DBC_GetFileList() error!\n");
  EXPECT_EQ(static_cast<const void *>(g.list.pEntries),
            nullptr);  // a refusal without a listing allocates nothing
  EXPECT_TRUE(fs::exists(base_ + "/outside.txt"));
  // A refused rename must leave its source in place as well as create no target.
  EXPECT_TRUE(fs::exists(box_ + "/app2/data.bin"));
  EXPECT_FALSE(fs::exists(base_ + "/taken.bin"));
}

TEST_F(DbcInfoFiles, FileCommandBodies) {
  Start({"--sandbox", box_});
  Peer sniffer(broker.address(), "sniffer");
  sniffer.subscribe("app1/dataCenter/JSON/action/request/file");
  ListGuard g;
  // The body expected below has exactly 128 letters, so the name must be read up to the width of
  // its field and no further.
  memset(g.list.szName, 'n', sizeof g.list.szName);  // full width, no terminator
  // Results are ignored, as most of these names do not exist; only the requests matter. Each call
  // waits for its answer before the next begins, which fixes the order in which the sniffer sees
  // them.
  DBC_GetFileList(&g.list, 1000);
  DBC_RemoveFile("a b", 1000);
  DBC_RenameFile("x", "y", 1000);
  ASSERT_TRUE(WaitUntil([&] { return sniffer.messages().size() == 3; }, seconds(3)));
  const std::vector<Message> m = sniffer.messages();
  const std::string expected[] = {
      R"({"cmd":"GET_LIST","data":{"name":")" + std::string(128, 'n') + R"("}})",
      R"({"cmd":"REMOVE","data":{"name":"a b"}})",
      R"({"cmd":"RENAME","data":{"name":"x","new_name":"y"}})",
  };
  for (size_t i = 0; i < 3; ++i) {
    Json j(cJSON_Parse(m[i].payload.c_str()));
    ASSERT_TRUE(j);
    // Printed without whitespace and compared as text, so the order of the members is checked too.
    // The buffer belongs to the caller and goes back through cJSON_free.
    char *body = cJSON_PrintUnformatted(cJSON_GetObjectItem(j.get(), "body"));
    EXPECT_EQ(std::string(body), expected[i]);
    cJSON_free(body);
  }
}

TEST_F(DbcInfoFiles, ListingLinesAreSplitIntoTheirWords) {
  Start({"--fault", "file:drop"});
  // A line is split into mode, size, date, time and name, with runs of blanks as one separator and
  // the line end dropped. The \n and \r in these raw strings are JSON escapes that become real
  // characters on parsing. The words with percent signs must come through as plain text.
  FixedAnswer fake(broker.address(), "file", "action",
                   R"("status":"OK","body":["drwxr-xr-x 4096 2021-11-19 12:35:24 logs",)"
                   R"("-rw-r--r--   12   2021-11-19   08:00:01   notes.txt\n",)"
                   R"("-rw-r--r-- 7 %s %d %s%n\r\n",)"
                   R"("-rw-r--r-- 99999999999 2021-11-19 12:35:24 huge extra words",)"
                   R"("-rw-r--r-- -5 2021-11-19 12:35:24.123456789012345678901234567 n",)"
                   "5,"
                   R"("drwx 1",)"
                   R"("lrwxrwxrwx 3 d t )" +
                       std::string(80, 'N') + R"("])");
  ListGuard g;
  ASSERT_EQ(DBC_GetFileList(&g.list, 2000), 0);
  ASSERT_EQ(+g.list.nCount, 8);
  const TDbcFileEntry *e = g.list.pEntries;
  // A leading "d" marks a directory, so the "l" line is none. Date and time are joined by a blank
  // and cut at 31 characters: 19 up to the seconds, the dot and 11 digits. Words after the name
  // are ignored, and missing ones leave their fields empty. The bare number 5 still takes up an
  // entry, which keeps the indexes in step with the answer.
  struct Want {
    int dir;
    int size;
    const char *time;
    std::string name;
  } want[] = {
      {1, 4096, "2021-11-19 12:35:24", "logs"},
      {0, 12, "2021-11-19 08:00:01", "notes.txt"},
      {0, 7, "%s %d", "%s%n"},
      {0, 0, "2021-11-19 12:35:24", "huge"},  // a size beyond 32 bits is not taken
      {0, -5, "2021-11-19 12:35:24.12345678901", "n"},
      {0, 0, "", ""},  // not a string
      {1, 1, "", ""},
      {0, 3, "d t", std::string(64, 'N')},
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(+e[i].bIsDir, want[i].dir);
    EXPECT_EQ(static_cast<int>(e[i].nSize), want[i].size);
    EXPECT_EQ(F(e[i].szTime), want[i].time);
    EXPECT_EQ(F(e[i].szName), want[i].name);
  }
}

TEST_F(DbcInfoFiles, RefusedListingStillFillsTheList) {
  Start({"--fault", "file:drop"});
  FixedAnswer fake(broker.address(), "file", "action",
                   R"("status":"FAIL","body":["-rw-r--r-- 1 2021-11-19 12:35:24 left"])");
  ListGuard g;
  std::string out;
  // A refused listing can still have allocated entries, so the caller has to free them after -1 as
  // well; the guard does it here.
  EXPECT_EQ(Captured([&] { return DBC_GetFileList(&g.list, 2000); }, &out), -1);
  EXPECT_EQ(out, "[app1] DBC_GetFileList() error!\n");
  ASSERT_EQ(+g.list.nCount, 1);
  EXPECT_EQ(F(g.list.pEntries[0].szName), "left");
  // The other commands only take the status.
  EXPECT_EQ(Captured([] { return DBC_RemoveFile("left", 2000); }, &out), -1);
}

// A text whose decoded form holds a NUL is not the text before it: "OK"
// followed by a NUL is a refusal, and our token followed by one is not ours.
TEST_F(DbcInfoFiles, TextsHoldingANulAreNeitherSuccessNorOurToken) {
  Start({"--fault", "file:drop"});
  std::string out;
  {
    // The escape decodes to a real NUL. A comparison that stops there would see just "OK" and
    // report success.
    FixedAnswer fake(broker.address(), "file", "action", R"("status":"OK\u0000FAIL")");
    auto t0 = Clock::now();
    EXPECT_EQ(Captured([] { return DBC_RemoveFile("x", 2000); }, &out), -1);
    EXPECT_LT(ElapsedMs(t0), 1500);  // answered, and refused
    EXPECT_EQ(out, "[app1] DBC_RemoveFile() error!\n");
  }
  {
    // Here the tail puts the NUL after a correct token. The answer must be passed over as foreign,
    // so the call lasts its full time, which is why the limit is short.
    FixedAnswer fake(broker.address(), "file", "action", R"("status":"OK")", "\\u0000junk");
    EXPECT_EQ(Captured([] { return DBC_RemoveFile("x", 500); }, &out), -2);  // never answered
  }
  // The earlier peers went out of scope with their blocks, so a single one answers now. Success
  // here shows that the -2 above was due to the token and not to a broken topic.
  FixedAnswer fake(broker.address(), "file", "action", R"("status":"OK")");
  EXPECT_EQ(DBC_RemoveFile("x", 2000), 0);  // the same peer, answering soundly
}

// A listing longer than its maximum fills DBC_FILE_ENTRIES_MAX entries,
// refused or not.
TEST_F(DbcInfoFiles, ListingStopsAtItsMaximum) {
  Start({"--fault", "file:drop"});
  std::string lines;
  // Each line carries its own index as size and in its name, so the last entry kept proves that
  // the first lines were taken, in order. The whole answer comes to nearly 3 MB, hence the longer
  // limit of 5000 ms below.
  for (int i = 0; i < 100000; ++i)
    lines += std::string(i ? "," : "") + "\"-rw-r--r-- " + std::to_string(i) + " d t f" +
             std::to_string(i) + "\"";
  for (const char *status : {"OK", "FAIL"}) {
    SCOPED_TRACE(status);
    // Built anew in each round, so the peer answering OK is gone before the one answering FAIL
    // starts.
    FixedAnswer fake(broker.address(), "file", "action",
                     std::string(R"("status":")") + status + R"(","body":[)" + lines + "]");
    ListGuard g;
    std::string out;
    EXPECT_EQ(Captured([&] { return DBC_GetFileList(&g.list, 5000); }, &out),
              strcmp(status, "OK") == 0 ? 0 : -1);
    ASSERT_EQ(+g.list.nCount, DBC_FILE_ENTRIES_MAX);
    const TDbcFileEntry &last = g.list.pEntries[DBC_FILE_ENTRIES_MAX - 1];
    EXPECT_EQ(F(last.szName), "f" + std::to_string(DBC_FILE_ENTRIES_MAX - 1));
    EXPECT_EQ(static_cast<int>(last.nSize), DBC_FILE_ENTRIES_MAX - 1);
  }
}

}  // namespace
}  // namespace ttutest
