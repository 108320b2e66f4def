// mysystem: output capture through /bin/sh.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <cstring>
#include <string>
#include <vector>

#include "ttuapp/osl.h"

namespace {

TEST(CommandTest, CapturesStdoutAndZeroFills) {
  char buf[16];
  memset(buf, 'x', sizeof buf);
  ASSERT_EQ(mysystem("echo abc", buf, sizeof buf), 0);
  EXPECT_EQ(std::string(buf, 4), "abc\n");
  for (size_t i = 4; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '\0') << i;
}

TEST(CommandTest, FailingCommandsStillGiveZero) {
  struct Case {
    const char *command;
    const char *output;
  } cases[] = {
      {"echo partial; exit 3", "partial\n"},
      {"false", ""},
      {"/no/such/program", ""},
      {"echo out; echo err 1>&2", "out\n"},  // standard error is not captured
      {"printf '100%% %%s'", "100% %s"},
  };
  for (const auto &c : cases) {
    char buf[64];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(mysystem(c.command, buf, sizeof buf), 0) << c.command;
    EXPECT_STREQ(buf, c.output) << c.command;
  }
}

TEST(CommandTest, OutputLargerThanBufferIsCut) {
  // 200000 bytes of output, far more than the pipe holds: the call must not
  // hang on a child blocked in write, and must fill the buffer exactly.
  std::vector<char> buf(64 + 8, '#');
  ASSERT_EQ(mysystem("i=0; while [ $i -lt 20000 ]; do echo 012345678; i=$((i+1)); done", buf.data(), 64), 0);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(buf[i], "012345678\n"[i % 10]) << i;
  for (size_t i = 64; i < buf.size(); ++i) EXPECT_EQ(buf[i], '#') << "written past the buffer";

  char exact[4];
  ASSERT_EQ(mysystem("printf abcd", exact, sizeof exact), 0);
  EXPECT_EQ(std::string(exact, 4), "abcd");  // full buffer, no terminator
}

TEST(CommandTest, CollectsOutputArrivingInPieces) {
  char buf[64];
  ASSERT_EQ(mysystem("printf a; sleep 0.1; printf b; sleep 0.1; printf c", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "abc");
}

void OnAlarm(int) {}

TEST(CommandTest, SurvivesInterruptingSignals) {
  struct sigaction sa {};
  sa.sa_handler = OnAlarm;  // no SA_RESTART: blocking calls fail with EINTR
  sigemptyset(&sa.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval every10ms{{0, 10000}, {0, 10000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every10ms, nullptr), 0);

  char buf[32];
  const int rc = mysystem("sleep 0.3; echo done", buf, sizeof buf);

  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_STREQ(buf, "done\n");
}

TEST(CommandTest, FailsWhenChildCannotBeCollected) {
  // With SIGCHLD ignored the child is reaped by the kernel and the wait fails.
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGCHLD, &ign, &old), 0);
  char buf[16];
  const int rc = mysystem("echo x", buf, sizeof buf);
  sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(rc, -1);
  EXPECT_STREQ(buf, "x\n");
}

}  // namespace
