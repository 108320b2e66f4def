// The log writer: initialisation, level filter, line formats, raw lines,
// cuts, rotation and concurrent writers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ttuapp/osl.h"

namespace {

// The local time as the writer stamps it.
std::string Now() {
  const time_t t = time(nullptr);
  struct tm tm {};
  localtime_r(&t, &tm);
  char s[32];
  // Fixed widths with the largest unit first make the text order the same as the time order, which
  // MaskTime needs for its range check.
  strftime(s, sizeof s, "%Y/%m/%d %H:%M:%S", &tm);
  return s;
}

// Replaces the stamp that follows the 7-character tag and a blank by
// "<time>", after checking its shape and that it lies in [from, to].
std::string MaskTime(const std::string &line, const std::string &from, const std::string &to) {
  // A 'd' stands for any digit; every other character must match exactly.
  static const char shape[] = "dddd/dd/dd dd:dd:dd";
  const size_t at = 8, width = sizeof shape - 1;
  // Each mismatch returns the line unchanged, so the caller's comparison fails and prints the real
  // text.
  if (line.size() < at + width) return line;
  for (size_t i = 0; i < width; ++i) {
    const char c = line[at + i];
    // isdigit is undefined for negative values, which a plain char may have, hence the cast.
    if (shape[i] == 'd' ? !isdigit(static_cast<unsigned char>(c)) : c != shape[i]) return line;
  }
  const std::string stamp = line.substr(at, width);
  if (stamp < from || stamp > to) return line;
  return line.substr(0, at) + "<time>" + line.substr(at + width);
}

// The logger keeps its state in the global g_logger_cfg, so it is reset before and after each
// test. dir_ is only named here, not created, so tests can check that ILog_Init makes it.
class LogTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetLogger();
    char tmpl[] = "/tmp/ttu_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    dir_ = root_ + "/logs";
  }
  void TearDown() override {
    // Closes the log file before its directory is removed.
    ResetLogger();
    ASSERT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
  }
  // Back to the load-time state, so the tests also pass in one process.
  static void ResetLogger() {
    if (g_logger_cfg.file) fclose(g_logger_cfg.file);
    // Clearing the pointer keeps the next reset from closing the same file twice.
    g_logger_cfg.file = nullptr;
    g_logger_cfg.logDir[0] = '\0';
    g_logger_cfg.logName[0] = '\0';
    g_logger_cfg.level = 3;
    g_logger_cfg.inited = 0;
    g_logger_cfg.maxFileSize = 1048576;
    g_logger_cfg.maxFileCount = 8;
  }
  static std::string Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Write(const std::string &path, const std::string &content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static bool Exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }
  std::string Base() const { return dir_ + "/app.log"; }
  void Init(unsigned level = 3) { ASSERT_EQ(ILog_Init(dir_.c_str(), "app.log", level), 1); }

  std::string root_, dir_;
};

// Runs f and returns what it printed on standard output.
template <class F>
std::string Stdout(F f) {
  // Log entries go to standard output as well as to the file. googletest allows one such capture
  // at a time, so f must not start another.
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST_F(LogTest, InitArguments) {
  EXPECT_EQ(ILog_Init(dir_.c_str(), nullptr, 3), 0);
  EXPECT_EQ(ILog_Init(nullptr, "app.log", 3), 0);
  // Only the last directory of the path is created; a missing parent makes the call fail.
  EXPECT_EQ(ILog_Init((root_ + "/no/such/parent").c_str(), "app.log", 3), 0);
  ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/isdir").c_str(), 0755), 0);
  EXPECT_EQ(ILog_Init(dir_.c_str(), "isdir", 3), 0);  // cannot be opened as a file
  // A failed call leaves the logger uninitialised, so the valid call below can still succeed.
  EXPECT_EQ(g_logger_cfg.inited, 0);

  EXPECT_EQ(ILog_Init(dir_.c_str(), "app.log", 2), 1);
  EXPECT_EQ(g_logger_cfg.inited, 1);
  EXPECT_EQ(g_logger_cfg.level, 2u);
  EXPECT_STREQ(g_logger_cfg.logDir, dir_.c_str());
  EXPECT_STREQ(g_logger_cfg.logName, "app.log");
  EXPECT_TRUE(Exists(Base()));
}

TEST_F(LogTest, InitCreatesDirectory) {
  // The mask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = umask(0);
  umask(mask);
  Init();
  struct stat st;
  ASSERT_EQ(stat(dir_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The directory is requested with 0744 and the mask takes bits away: 022 leaves 0744, 077 leaves
  // 0700.
  EXPECT_EQ(st.st_mode & 0777, 0744u & ~mask);
}

TEST_F(LogTest, InitCutsLongNames) {
  const std::string longName(100, 'n');
  // With the slash this is 151 characters, well over the 126 that are kept. The directory with the
  // cut name is made first so that the log file can be opened in it.
  const std::string dir = root_ + "/" + std::string(150 - root_.size(), 'd');
  ASSERT_EQ(mkdir(dir.substr(0, 126).c_str(), 0755), 0);
  ASSERT_EQ(ILog_Init(dir.c_str(), longName.c_str(), 3), 1);
  EXPECT_EQ(strlen(g_logger_cfg.logDir), 126u);
  EXPECT_EQ(strlen(g_logger_cfg.logName), 62u);
  // The file is opened under the cut names, so two log names with the same first 62 characters
  // would share one file.
  EXPECT_TRUE(Exists(dir.substr(0, 126) + "/" + longName.substr(0, 62)));
}

TEST_F(LogTest, LevelFilterAndReinit) {
  // Before initialisation even an entry of level 5 is dropped.
  EXPECT_EQ(Stdout([] { ILog_WriteLog(5, 0, "f.c", 1, "before init"); }), "");
  Init(3);
  // Level 2 is below the threshold of 3, so the entry reaches neither standard output nor the
  // file.
  EXPECT_EQ(Stdout([] { ILog_WriteLog(2, 0, "f.c", 1, "debug"); }), "");
  EXPECT_EQ(Read(Base()), "");

  const std::string other = root_ + "/other";
  EXPECT_EQ(ILog_Init(other.c_str(), "x.log", 1), 1);  // only the level changes
  EXPECT_EQ(g_logger_cfg.level, 1u);
  EXPECT_FALSE(Exists(other));
  // Taking the time before and after the call allows for the clock moving on to the next second in
  // between.
  const std::string from = Now();
  const std::string out = Stdout([] { ILog_WriteLog(2, 0, "f.c", 1, "debug now"); });
  EXPECT_EQ(MaskTime(out, from, Now()), "[DEBUG] <time> | debug now\n");
  EXPECT_EQ(Read(Base()), out);
}

TEST_F(LogTest, LineFormats) {
  // Threshold 0 lets every level through, 0 included.
  Init(0);
  char markers[64];
  // The log call below runs on this same thread, so its process and thread numbers must match
  // these.
  snprintf(markers, sizeof markers, "[pid:%04d tid:%04ld]", static_cast<int>(getpid()),
           static_cast<long>(syscall(SYS_gettid)));
  struct Case {
    // Levels 1 to 3 show the message only, 4 and 5 add the source position, and 0 and 7 get a
    // blank tag plus the process and thread numbers.
    unsigned level;
    std::string line;
  } cases[] = {
      {1, "[TRACE] <time> | msg 42\n"},
      {2, "[DEBUG] <time> | msg 42\n"},
      {3, "[INFO ] <time> | msg 42\n"},
      {4, "[WARN ] <time>- src/a.c:42 | msg 42\n"},
      {5, "[ERROR] <time>- src/a.c:42 | msg 42\n"},
      {7, "[     ] <time> " + std::string(markers) + "- src/a.c:42 | msg 42\n"},
      {0, "[     ] <time> " + std::string(markers) + "- src/a.c:42 | msg 42\n"},
  };
  std::string expectedFile;
  for (const auto &c : cases) {
    const std::string from = Now();
    const std::string out = Stdout([&] { ILog_WriteLog(c.level, 0, "src/a.c", 42, "msg %d", 42); });
    EXPECT_EQ(MaskTime(out, from, Now()), c.line) << "level " << c.level;
    expectedFile += out;
  }
  EXPECT_EQ(Read(Base()), expectedFile);
}

TEST_F(LogTest, RawLinesAndPercentSigns) {
  Init();
  const std::string out = Stdout([] {
    ILog_WriteLog(3, 1, "f.c", 1, "ab");
    // Percent signs in an argument are data. Formatting the finished text a second time would read
    // arguments that do not exist, and "%n" would write through one.
    ILog_WriteLog(3, 1, "f.c", 1, "%s", "100% %s %d %n");
    // In the format itself "%%" still becomes one percent sign, and a raw entry gets no tag, time
    // or line break.
    ILog_WriteLog(3, 1, "f.c", 1, "50%%|");
  });
  EXPECT_EQ(out, "ab100% %s %d %n50%|");
  EXPECT_EQ(Read(Base()), out);

  const std::string line = Stdout([] { ILog_WriteLog(3, 0, "f.c", 1, "%s", "%s%s%n"); });
  EXPECT_EQ(line.substr(line.size() - 10), " | %s%s%n\n");
}

TEST_F(LogTest, LongMessagesAreCut) {
  Init();
  const std::string big(20000, 'm');
  const std::string raw = Stdout([&] { ILog_WriteLog(3, 1, "f.c", 1, "%s", big.c_str()); });
  // A raw entry is all message, so the full 10238 characters are available to it.
  EXPECT_EQ(raw, std::string(10238, 'm'));

  const std::string line = Stdout([&] { ILog_WriteLog(4, 0, "f.c", 1, "%s", big.c_str()); });
  // The limit covers the prefix too. Tag, time and source position take 8 + 19 + 10 = 37
  // characters, which leaves 10201 for the message.
  ASSERT_EQ(line.size(), 10238u);
  EXPECT_EQ(line.back(), 'm');  // the line break was cut off too
  EXPECT_EQ(Read(Base()), raw + line);
}

TEST_F(LogTest, RotatesWhenFileReachedOneMiB) {
  ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
  // Exactly at the limit: reaching it is enough to rotate, and the check comes before the new
  // entry is written.
  Write(Base(), std::string(1048576, 'f'));
  for (int i = 0; i < 8; ++i) Write(Base() + "." + std::to_string(i), "old" + std::to_string(i));
  Init();
  const std::string line = Stdout([] { ILog_WriteLog(3, 1, "f.c", 1, "fresh"); });
  EXPECT_EQ(line, "fresh");
  EXPECT_EQ(Read(Base()), "fresh");
  EXPECT_EQ(Read(Base() + ".0"), std::string(1048576, 'f'));
  // Every old file moves up one number, so ".1" holds old0 and ".7" holds old6. Shifting the low
  // numbers first would overwrite files still to be moved and fail here.
  for (int i = 1; i < 8; ++i) EXPECT_EQ(Read(Base() + "." + std::to_string(i)), "old" + std::to_string(i - 1));
  EXPECT_FALSE(Exists(Base() + ".8"));  // the oldest one is gone
}

TEST_F(LogTest, NoRotationBelowOneMiB) {
  ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
  Write(Base(), std::string(1048575, 'f'));
  Init();
  Stdout([] { ILog_WriteLog(3, 1, "f.c", 1, "xy"); });
  EXPECT_FALSE(Exists(Base() + ".0"));
  // The file was one byte short of the limit when "xy" was written, so 1048575 + 2 = 1048577. An
  // entry is not split, and a file can therefore end up larger than the limit.
  EXPECT_EQ(MyGetFileSize(Base().c_str()), 1048577);
  // The size before the write has now reached the limit: this line rotates.
  Stdout([] { ILog_WriteLog(3, 1, "f.c", 1, "z"); });
  EXPECT_EQ(MyGetFileSize((Base() + ".0").c_str()), 1048577);
  EXPECT_EQ(Read(Base()), "z");
}

TEST_F(LogTest, RotationChainKeepsMaxFileCount) {
  Init();
  // Set straight in the global state after initialisation, so the writer has to read both limits
  // when it writes.
  g_logger_cfg.maxFileSize = 64;
  g_logger_cfg.maxFileCount = 3;
  auto lineOf = [](int k) {
    std::string s = "line " + std::to_string(k);
    // Pads to 39 characters and adds the line break, so each entry is 40 bytes.
    return s + std::string(39 - s.size(), '.') + "\n";
  };
  // Captured only to keep the entries out of the test output; the text is dropped.
  testing::internal::CaptureStdout();
  for (int k = 1; k <= 9; ++k) ILog_WriteLog(3, 1, "f.c", 1, "%s", lineOf(k).c_str());
  testing::internal::GetCapturedStdout();
  // Two 40-byte lines fit before the size reaches 64.
  EXPECT_EQ(Read(Base()), lineOf(9));
  EXPECT_EQ(Read(Base() + ".0"), lineOf(7) + lineOf(8));
  EXPECT_EQ(Read(Base() + ".1"), lineOf(5) + lineOf(6));
  EXPECT_EQ(Read(Base() + ".2"), lineOf(3) + lineOf(4));
  EXPECT_FALSE(Exists(Base() + ".3"));
}

TEST_F(LogTest, ConcurrentWritersNeverInterleave) {
  Init();
  constexpr int kThreads = 4, kLines = 200;
  // The capture starts before the first thread and ends after the last join, so it holds all
  // entries.
  testing::internal::CaptureStdout();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) ILog_WriteLog(3, 0, "f.c", 1, "thread %d line %d %s", t, i, "payload");
    });
  }
  for (auto &th : threads) th.join();
  const std::string out = testing::internal::GetCapturedStdout();

  // 800 entries of at most 56 bytes stay far below 1 MiB, so nothing rotates and the base file
  // holds them all.
  std::istringstream lines(Read(Base()));
  std::string l;
  std::set<std::pair<int, int>> seen;
  while (std::getline(lines, l)) {
    // These bounds accept any year; only the shape of the stamp matters here.
    const std::string masked = MaskTime(l, "0000", "9999");
    int t = -1, i = -1;
    char tail[16] = {};
    ASSERT_EQ(sscanf(masked.c_str(), "[INFO ] <time> | thread %d line %d %15s", &t, &i, tail), 3) << l;
    ASSERT_STREQ(tail, "payload") << l;
    // sscanf ignores text after the last field, so the line is rebuilt and compared whole to catch
    // leftovers of another entry.
    ASSERT_EQ(masked, "[INFO ] <time> | thread " + std::to_string(t) + " line " + std::to_string(i) + " payload");
    // A repeated pair would mean that an entry was written twice. With 800 distinct pairs below,
    // none is lost either.
    EXPECT_TRUE(seen.insert({t, i}).second) << l;
  }
  const int count = static_cast<int>(seen.size());
  EXPECT_EQ(count, kThreads * kLines);
  // Equal order in both outputs requires that an entry reaches standard output and the file before
  // another thread's entry gets in between.
  EXPECT_EQ(out, Read(Base()));
}

}  // namespace
