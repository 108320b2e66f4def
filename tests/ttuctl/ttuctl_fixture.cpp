// The ttuctl runner and the matchers of the ttuctl tests.
#include "ttuctl_fixture.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace ctltest {

namespace {

// getline() drops the newline, and a final one adds no empty line: "a\nb\n" gives a and b,
// "a\n\nb" gives three lines, and an empty text gives none.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> Result::outLines() const { return Lines(out); }
std::vector<std::string> Result::errLines() const { return Lines(err); }

std::vector<std::string> TtuctlCommand() {
  std::vector<std::string> cmd;
#ifdef TTUCTL_EMULATOR
  // An emulator defined as an empty string adds nothing, so cmd[0] is then ttuctl itself.
  if (*TTUCTL_EMULATOR) cmd.emplace_back(TTUCTL_EMULATOR);
#endif
#ifdef TTUCTL_PATH
  cmd.emplace_back(TTUCTL_PATH);
#else
  // A bare name without a slash makes execvp() search PATH.
  cmd.emplace_back("ttuctl");
#endif
  return cmd;
}

// Forks, execs the command with both outputs on pipes, and reads the pipes until each reaches its
// end before reaping the child.
Result RunTtuctl(const std::vector<std::string> &args, std::chrono::milliseconds limit) {
  std::vector<std::string> cmd = TtuctlCommand();
  cmd.insert(cmd.end(), args.begin(), args.end());
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  // Taken before fork(), so seconds includes the start of the process and, with an emulator, that
  // of the emulator.
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
#ifdef TTUAPP_TSAN
    // ThreadSanitizer sleeps a second at every exit by default; the time
    // bounds are about ttuctl's waits, not that.
    const char *tsan = getenv("TSAN_OPTIONS");
    setenv("TSAN_OPTIONS", ((tsan ? std::string(tsan) + ":" : std::string()) + "atexit_sleep_ms=0").c_str(), 1);
#endif
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Descriptors 1 and 2 now hold the pipes; the originals must not stay open in the new program.
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    // The pointers lead into the strings of cmd, which must stay unchanged until execvp(); the
    // list has to end with a null pointer.
    std::vector<char *> argv;
    for (auto &a : cmd) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp() fails. _exit() skips the exit handlers and the buffered output
    // copied from the test process.
    _exit(127);
  }
  // While the parent held a write end, its reads would never see the end of the output and the
  // loop would not finish.
  close(out[1]);
  close(err[1]);
  Result r;
  // Both pipes are watched together: reading one to its end first could block the child on the
  // other once that is full.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string *sinks[2] = {&r.out, &r.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        start + limit - std::chrono::steady_clock::now());
    if (left.count() <= 0 && !killed) {
      // The loop goes on after the kill to collect what is still in the pipes.
      kill(pid, SIGKILL);
      killed = true;
    }
    // After the kill left is zero or negative, and a negative time-out would make poll() wait
    // without end; hence the fixed 100 ms.
    if (poll(fds, 2, killed ? 100 : static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP can come without POLLIN, and only the read that then returns 0 closes the stream.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll() skips entries with a negative descriptor.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto &f : fds)
    if (f.fd >= 0) close(f.fd);
  int st = 0;
  waitpid(pid, &st, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A run killed by SIGKILL, signal 9, gives 128 + 9 = 137.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
  return r;
}

// star is the place of the last '*' and mark the end of the text it covers so far. On a mismatch
// that '*' takes one more character and matching resumes behind it. For "a*bc" and "abbc", the
// first b matches, c meets the second b, the '*' then covers the first b, and "bc" matches the
// rest.
bool Glob(const std::string &pattern, const std::string &text) {
  size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool JsonSubset(const cJSON *want, const cJSON *got, std::string *why, const std::string &at) {
  // why is written only here, so it must not be null when a comparison can fail.
  auto fail = [&](const std::string &what) {
    char *w = cJSON_PrintUnformatted(want);
    char *g = got ? cJSON_PrintUnformatted(got) : nullptr;
    *why = at + ": " + what + " (want " + (w ? w : "?") + ", got " + (g ? g : "nothing") + ")";
    cJSON_free(w);
    cJSON_free(g);
    return false;
  };
  if (!got) return fail("missing");
  if (cJSON_IsObject(want)) {
    if (!cJSON_IsObject(got)) return fail("not an object");
    // Walks only the members of want, so additional ones in got are ignored. An absent member
    // arrives in the nested call as a null got and is reported as missing, with a path such as
    // $.body[0].name.
    for (const cJSON *m = want->child; m; m = m->next)
      if (!JsonSubset(m, cJSON_GetObjectItemCaseSensitive(got, m->string), why, at + "." + m->string))
        return false;
    return true;
  }
  if (cJSON_IsArray(want)) {
    if (!cJSON_IsArray(got) || cJSON_GetArraySize(want) != cJSON_GetArraySize(got))
      return fail("not an array of that length");
    int i = 0;
    // The equal lengths checked above keep g valid for as long as w is.
    for (const cJSON *w = want->child, *g = got->child; w; w = w->next, g = g->next, ++i)
      if (!JsonSubset(w, g, why, at + "[" + std::to_string(i) + "]")) return false;
    return true;
  }
  return cJSON_Compare(want, got, 1) ? true : fail("differs");
}

void TtuctlTest::StartSim(const std::vector<std::string> &extra) {
  std::vector<std::string> args{"--quiet"};
  args.insert(args.end(), extra.begin(), extra.end());
  ttutest::StartSim(sim_, broker_, args);
  peer_ = std::make_unique<ttutest::Peer>(broker_.address(), "ttuctl-test-peer");
  // Subscribed before any control command goes out, so that no acknowledgement is missed.
  peer_->subscribe("ttusim/control/ack");
}

// Every test ends with a clean stop of ttusim, so that a crash there fails
// the test that caused it.
void TtuctlTest::TearDown() {
  peer_.reset();
  if (sim_.running()) {
    EXPECT_EQ(sim_.stop(SIGTERM), 0) << sim_.output();
  }
}

Result TtuctlTest::Ctl(const std::vector<std::string> &args, int timeoutMs) {
  std::vector<std::string> all{"--broker", broker_.address(), "--app", "ctl", "--timeout",
                               std::to_string(timeoutMs)};
  all.insert(all.end(), args.begin(), args.end());
  return RunTtuctl(all);
}

void TtuctlTest::Control(const std::string &json) {
  // Drops earlier acknowledgements, or the wait below could take an old one for this command's. It
  // must precede the publish, after which it could drop the new one.
  peer_->clear();
  peer_->publish("ttusim/control", json);
  ttutest::Message ack;
  // A failed ASSERT leaves only this function; the calling test carries on with the failure
  // recorded.
  ASSERT_TRUE(peer_->waitFor("ttusim/control/ack", &ack, std::chrono::seconds(5))) << json;
  EXPECT_NE(ack.payload.find("\"ok\":true"), std::string::npos) << json << " -> " << ack.payload;
}

void TtuctlTest::Publish(const std::string &topic, const std::string &payload) {
  peer_->publish(topic, payload);
}

}  // namespace ctltest
