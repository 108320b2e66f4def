// ttusim's information, statistics and file services: figures from the
// sandbox and the request totals, and file commands that stay inside the
// sandbox directory.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sim_fixture.h"

namespace simtest {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Gives each test a fresh directory tree: box_ is the sandbox with 18 bytes in three files, and
// outside.txt lies beside it in base_ as something the simulator must not reach. Tests call
// start() first and then send requests through ask() or file().
class SimInfo : public SimFixture {
 protected:
  void SetUp() override {
    std::string tmpl = testing::TempDir() + "ttusim_sandbox_XXXXXX";
    // mkdtemp writes the unique name over the X's in place, so it needs the string's own buffer,
    // and tmpl holds the real path only afterwards.
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    base_ = tmpl;
    box_ = base_ + "/box";
    fs::create_directories(box_ + "/app1/logs");
    fs::create_directories(box_ + "/app2");
    Write(box_ + "/app1/logs/a.log", 10);
    Write(box_ + "/app2/b.dat", 5);
    Write(box_ + "/top.txt", 3);
    Write(base_ + "/outside.txt", 7);
  }
  void TearDown() override {
    // The base class finishes first, so the tree is still there while it does.
    SimFixture::TearDown();
    fs::remove_all(base_);
  }
  // Only the length matters to the tests, which recognise a file by its size.
  static void Write(const std::string &path, size_t bytes) {
    std::ofstream(path) << std::string(bytes, 'x');
  }
  // Sends {"token", "timestamp", members} from app1; the answer or null.
  Json ask(const std::string &op, const std::string &words, const std::string &members,
           Msg *raw = nullptr) {
    // A new token for each request ties the answer to it, so a late answer to an earlier request
    // is not taken for this one.
    const std::string token = "t" + std::to_string(++n_);
    const std::string payload = R"({"token":")" + token + R"(","timestamp":"x",)" + members + "}";
    // Counts payload bytes without the topic, and before publishing, so a statistics request is
    // already part of the sum when its own answer is checked.
    sent_ += payload.size();
    peer_->publish("app1/dataCenter/JSON/" + op + "/request/" + words, payload);
    // The answer's topic swaps the two names and turns request into response:
    // "app1/dataCenter/JSON/get/request/info" is answered on
    // "dataCenter/app1/JSON/get/response/info".
    Msg m = answer(token, seconds(3), "dataCenter/app1/JSON/" + op + "/response/" + words);
    if (raw) *raw = m;
    // An empty topic means that no answer came within three seconds. The caller gets null and has
    // to check for it before reading members.
    return m.topic.empty() ? nullptr : m.json();
  }
  Json file(const std::string &cmd, const std::string &data) {
    // The caller passes the members of "data" without their braces, for example "name":"top.txt".
    return ask("action", "file", R"("body":{"cmd":")" + cmd + R"(","data":{)" + data + "}}");
  }
  std::string base_, box_;
  size_t sent_ = 0;
  int n_ = 0;
};

// True when s has the shape: '#' stands for a digit, '*' for one or more
// digits, any other character for itself.
bool Shaped(const std::string &s, const std::string &shape) {
  // Position in s, moved on by the shape. '*' takes the whole run of digits, so "##:*" matches
  // "07:123", but a '#' straight after a '*' could never match.
  size_t i = 0;
  for (char c : shape) {
    if (c == '*') {
      if (i >= s.size() || !isdigit(static_cast<unsigned char>(s[i]))) return false;
      while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
    } else if (i >= s.size() ||
               (c == '#' ? !isdigit(static_cast<unsigned char>(s[i])) : s[i] != c)) {
      return false;
    } else {
      ++i;
    }
  }
  // Text left over after the shape is used up is a mismatch too.
  return i == s.size();
}

// A listing line "MODE SIZE DATE TIME NAME" against its expected mode
// (first characters), size (empty: any) and name.
void ExpectLine(const std::string &line, const std::string &mode, const std::string &size,
                const std::string &name) {
  std::vector<std::string> w;
  // Splits at every single space, so a doubled space yields an empty word and breaks the count of
  // five below. The <= lets a trailing space yield an empty last word as well.
  for (size_t pos = 0; pos <= line.size();) {
    size_t sp = line.find(' ', pos);
    if (sp == std::string::npos) sp = line.size();
    w.push_back(line.substr(pos, sp - pos));
    pos = sp + 1;
  }
  ASSERT_EQ(w.size(), 5u) << line;
  // One character for the file type and nine for the permissions.
  EXPECT_EQ(w[0].size(), 10u) << line;
  EXPECT_EQ(w[0].find_first_not_of("-dlrwx"), std::string::npos) << line;
  EXPECT_EQ(w[0].substr(0, mode.size()), mode) << line;
  // Directories pass an empty size because theirs depends on the file system.
  EXPECT_TRUE(size.empty() ? Shaped(w[1], "*") : w[1] == size) << line;
  EXPECT_TRUE(Shaped(w[2] + " " + w[3], "####-##-## ##:##:##")) << line;
  EXPECT_EQ(w[4], name) << line;
}

std::vector<std::string> Strings(const cJSON *array) {
  std::vector<std::string> out;
  // A null array gives an empty list, and an element that is no string becomes "?" so that the
  // count and the positions still hold.
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    out.push_back(cJSON_IsString(e) ? e->valuestring : "?");
  return out;
}

TEST_F(SimInfo, InfoReportsSandboxFiguresPerAppDirectory) {
  start({"--sandbox", box_});
  Json a = ask("get", "info", R"("body":[])");
  ASSERT_TRUE(a) << sim_.output();
  const cJSON *body = cJSON_GetObjectItem(a.get(), "body");
  // 10 + 5 + 3 bytes: top.txt counts although it belongs to no app, and outside.txt does not.
  EXPECT_EQ(Str(body, "loadsize"), "18");
  // The figures arrive as strings. stol throws on text that does not start with a number, which
  // also fails the test.
  EXPECT_GT(std::stol(Str(body, "memory")), 0);
  EXPECT_GT(std::stoll(Str(body, "flash")), 0);
  EXPECT_GE(std::stol(Str(body, "runtime")), 0);
  const cJSON *apps = cJSON_GetObjectItem(a.get(), "appstatus");
  // Only the directories directly under the sandbox are apps; top.txt is not listed.
  ASSERT_EQ(cJSON_GetArraySize(apps), 2);
  EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 0), "appname"), "app1");
  EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 0), "writeflashsize"), "10");
  EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 1), "appname"), "app2");
  EXPECT_EQ(Str(cJSON_GetArrayItem(apps, 1), "writeflashsize"), "5");
}

TEST_F(SimInfo, WithoutSandboxInfoHasNoAppsAndFileCommandsAreRefused) {
  start();
  Json a = ask("get", "info", R"("body":[])");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(cJSON_GetObjectItem(a.get(), "body"), "loadsize"), "0");
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(a.get(), "appstatus")), 0);
  a = file("GET_LIST", R"("name":"")");
  ASSERT_TRUE(a);
  // The refusal is still an answer, with a status and no body, and not a timeout.
  EXPECT_EQ(Str(a.get(), "status"), "FAIL");
  EXPECT_FALSE(Has(a.get(), "body"));
}

TEST_F(SimInfo, StatisticsCountTheDataCenterTraffic) {
  start();
  size_t received = 0;  // answer bytes seen before the statistics request
  for (int i = 0; i < 3; ++i) {
    Msg m;
    ASSERT_TRUE(ask("get", "info", R"("body":[])", &m)) << sim_.output();
    // Adds up the three info answers only. The statistics answer cannot include its own size, so
    // sent bytes cover three messages while received bytes and the call count cover four.
    received += m.payload.size();
  }
  Json a = ask("get", "statistics", R"("body":[])");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  const cJSON *body = cJSON_GetObjectItem(a.get(), "body");
  EXPECT_EQ(Num(body, {"APICallCount"}), 4);  // this request included
  EXPECT_EQ(Num(body, {"TotalRxBytes"}), static_cast<double>(sent_));
  EXPECT_EQ(Num(body, {"TotalTxBytes"}), static_cast<double>(received));
  EXPECT_GT(Num(body, {"APICallFreq"}), 0);
  EXPECT_TRUE(Shaped(Str(body, "PowerOnTime"), "####-##-## ##:##:##")) << Str(body, "PowerOnTime");
}

TEST_F(SimInfo, ListingLinesHaveModeSizeTimeAndName) {
  start({"--sandbox", box_});
  Json a = file("GET_LIST", R"("name":"")");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  std::vector<std::string> lines = Strings(cJSON_GetObjectItem(a.get(), "body"));
  // An empty name lists the sandbox itself, one level deep: a.log and b.dat do not appear.
  ASSERT_EQ(lines.size(), 3u);
  ExpectLine(lines[0], "drwx", "", "app1");
  ExpectLine(lines[1], "drwx", "", "app2");
  ExpectLine(lines[2], "-rw", "3", "top.txt");

  // A file lists as itself; paths may be relative or absolute inside.
  for (const std::string &name : {std::string("app1/logs/a.log"), box_ + "/app1/logs/a.log",
                                  std::string("./app1//logs/a.log")}) {
    a = file("GET_LIST", R"("name":")" + name + R"(")");
    ASSERT_TRUE(a);
    EXPECT_EQ(Str(a.get(), "status"), "OK") << name;
    lines = Strings(cJSON_GetObjectItem(a.get(), "body"));
    ASSERT_EQ(lines.size(), 1u) << name;
    // The line carries only the last part of the path, however the file was addressed.
    ExpectLine(lines[0], "-", "10", "a.log");
  }
}

TEST_F(SimInfo, RemoveAndRenameWorkInsideTheSandbox) {
  start({"--sandbox", box_});
  Json a = file("RENAME", R"("name":"top.txt","new_name":"app2/moved.txt")");
  ASSERT_TRUE(a) << sim_.output();
  EXPECT_EQ(Str(a.get(), "status"), "OK");
  EXPECT_FALSE(fs::exists(box_ + "/top.txt"));
  // The size of 3 shows that the content moved along with the name.
  EXPECT_EQ(fs::file_size(box_ + "/app2/moved.txt"), 3u);
  EXPECT_EQ(Str(file("REMOVE", R"("name":"app2/moved.txt")").get(), "status"), "OK");
  EXPECT_FALSE(fs::exists(box_ + "/app2/moved.txt"));
  // Gone now; a non-empty directory stays; an existing target is not replaced.
  EXPECT_EQ(Str(file("REMOVE", R"("name":"app2/moved.txt")").get(), "status"), "FAIL");
  // app1 still holds logs, so removal does not descend into directories.
  EXPECT_EQ(Str(file("REMOVE", R"("name":"app1")").get(), "status"), "FAIL");
  EXPECT_EQ(
      Str(file("RENAME", R"("name":"app1/logs/a.log","new_name":"app2/b.dat")").get(), "status"),
      "FAIL");
  // Still 5 bytes; a rename that had gone through would have left the 10 bytes of a.log here.
  EXPECT_EQ(fs::file_size(box_ + "/app2/b.dat"), 5u);
}

TEST_F(SimInfo, PathsLeadingOutOfTheSandboxAreRefused) {
  // The link lies inside the sandbox but leads to its parent, so "escape/outside.txt" looks like
  // an inner path until the link is resolved. Comparing the text of paths would not be enough to
  // refuse it.
  fs::create_directory_symlink(base_, box_ + "/escape");
  start({"--sandbox", box_});
  const std::string outside = base_ + "/outside.txt";
  struct Case {
    const char *cmd;
    // Besides paths leading out, the rows cover removing the sandbox root, by empty name or full
    // path, a rename without new_name, and the command FORMAT, which is refused as well.
    std::string data;
  } cases[] = {
      {"GET_LIST", R"("name":"..")"},
      {"GET_LIST", R"("name":"app1/../..")"},
      {"GET_LIST", R"("name":"/")"},
      {"GET_LIST", R"("name":")" + base_ + R"(")"},
      {"GET_LIST", R"("name":"escape")"},
      {"GET_LIST", R"("name":"escape/outside.txt")"},
      {"REMOVE", R"("name":"../outside.txt")"},
      {"REMOVE", R"("name":")" + outside + R"(")"},
      {"REMOVE", R"("name":"escape/outside.txt")"},
      {"REMOVE", R"("name":"")"},
      {"REMOVE", R"("name":")" + box_ + R"(")"},
      {"RENAME", R"("name":"top.txt","new_name":"../stolen.txt")"},
      {"RENAME", R"("name":"top.txt","new_name":"escape/stolen.txt")"},
      {"RENAME", R"("name":")" + outside + R"(","new_name":"in.txt")"},
      {"RENAME", R"("name":"top.txt")"},
      {"FORMAT", R"("name":"")"},
  };
  for (const Case &c : cases) {
    Json a = file(c.cmd, c.data);
    ASSERT_TRUE(a) << c.cmd << " " << c.data;
    EXPECT_EQ(Str(a.get(), "status"), "FAIL") << c.cmd << " " << c.data;
    EXPECT_FALSE(Str(a.get(), "error").empty());
  }
  // A FAIL status alone does not prove that nothing happened, so the files themselves are checked:
  // none removed, none moved out.
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(base_ + "/stolen.txt"));
  EXPECT_TRUE(fs::exists(box_ + "/top.txt"));
  // The link itself is an entry of the sandbox and may be removed.
  EXPECT_EQ(Str(file("REMOVE", R"("name":"escape")").get(), "status"), "OK");
  // Removing the link must not follow it to the directory it points to. This comes last because
  // the rows above need the link.
  EXPECT_TRUE(fs::exists(base_));
}

}  // namespace
}  // namespace simtest
