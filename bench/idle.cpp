// What an idle app costs: a child process that starts the data-center
// client, the framework (under another name) and the SOE forwarding task,
// then does nothing, next to a child holding two bare Paho clients connected
// to the same broker (the floor: the client library's receive thread, one
// per process, serves both connections). Over the same window both are
// measured per thread from /proc/<pid>/task/*: CPU time (schedstat, or
// stat's ticks where the kernel keeps no schedstat) and voluntary context
// switches (status), each of which is a thread going to sleep and waking
// again. Prints the figures per thread (by task name), the totals and their
// ratios. Under qemu-arm the figures are those of the emulating process:
// the guest's threads are host threads, and their CPU time includes the
// translation of the guest's code.
//
//   bench_idle [SECONDS]   (default 10)
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "ttuapp/hdb.h"

using namespace ttubench;

namespace {

// ---- The two children ---------------------------------------------------------

void Quiet() {
  FILE *null = fopen("/dev/null", "w");
  if (null) dup2(fileno(null), STDOUT_FILENO);
}

void Ready(int fd) {
  const char c = 1;
  if (write(fd, &c, 1) != 1) _exit(3);
  close(fd);
}

[[noreturn]] void Idle() {
  for (;;) pause();
}

[[noreturn]] void LibraryApp(const std::string &address, int ready) {
  prctl(PR_SET_NAME, "idle-app");
  Quiet();
  const TDbcInitParam dc = InitParam(address, "idleDbc");
  DBC_mqtt_init(&dc);
  const TDbcInitParam fw = InitParam(address, "idleApp");
  if (!MQTT_Init(&fw) || RDB_SOE_Init(0) != 1) _exit(2);
  for (int i = 0; i < 2000 && !(DBC_get_runningstate() == 1 && MQTT_GetConnectionStatus() == 1);
       ++i)
    Osl_Delay(1);
  if (DBC_get_runningstate() != 1 || MQTT_GetConnectionStatus() != 1) _exit(2);
  Ready(ready);
  Idle();
}

int Discard(void *, char *topic, int, MQTTClient_message *m) {
  MQTTClient_freeMessage(&m);
  MQTTClient_free(topic);
  return 1;
}

[[noreturn]] void PahoPair(const std::string &address, int ready) {
  prctl(PR_SET_NAME, "paho-pair");
  Connect(address, "idlePaho1", nullptr, Discard);
  Connect(address, "idlePaho2", nullptr, Discard);
  Ready(ready);
  Idle();
}

template <class Body>
pid_t Spawn(Body body, int *readyFd) {
  int fds[2];
  if (pipe(fds) != 0) exit(1);
  fflush(stdout);
  const pid_t pid = fork();
  if (pid < 0) exit(1);
  if (pid == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  *readyFd = fds[0];
  return pid;
}

bool AwaitReady(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  const bool ok = poll(&p, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1 && c == 1;
  close(fd);
  return ok;
}

// ---- Per-thread figures from /proc -----------------------------------------------

struct ThreadFigures {
  std::string name;
  double cpuNs = 0;
  long long voluntary = 0;
  long long involuntary = 0;
};

bool g_schedstat = true;  // false once a thread had to be read from stat

std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long long StatusValue(const std::string &status, const std::string &key) {
  const size_t at = status.find(key + ":");
  return at == std::string::npos ? 0 : atoll(status.c_str() + at + key.size() + 1);
}

std::string StatusName(const std::string &status) {
  const size_t at = status.find("Name:");
  if (at == std::string::npos) return "?";
  size_t from = status.find_first_not_of(" \t", at + 5);
  const size_t end = status.find('\n', from);
  return status.substr(from, end - from);
}

// utime + stime of a stat line, in ns (the fields after the name in parentheses).
double StatCpuNs(const std::string &stat) {
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; in >> field; ++i) {  // field 3 is the state
    if (i == 14) utime = std::stoull(field);
    if (i == 15) {
      stime = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(utime + stime) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::map<int, ThreadFigures> Snapshot(pid_t pid) {
  std::map<int, ThreadFigures> out;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d)) {
    const int tid = atoi(e->d_name);
    if (tid <= 0) continue;
    const std::string base = dir + "/" + e->d_name;
    const std::string status = ReadFile(base + "/status");
    if (status.empty()) continue;
    ThreadFigures f;
    f.name = StatusName(status);
    f.voluntary = StatusValue(status, "voluntary_ctxt_switches");
    f.involuntary = StatusValue(status, "nonvoluntary_ctxt_switches");
    const std::string sched = ReadFile(base + "/schedstat");
    if (!sched.empty()) {
      f.cpuNs = std::stod(sched.substr(0, sched.find(' ')));
    } else {
      g_schedstat = false;
      f.cpuNs = StatCpuNs(ReadFile(base + "/stat"));
    }
    out[tid] = f;
  }
  closedir(d);
  return out;
}

// What each thread present at the end did since the start (a thread born
// meanwhile counts from zero).
std::vector<ThreadFigures> Delta(const std::map<int, ThreadFigures> &before,
                                 const std::map<int, ThreadFigures> &after) {
  std::vector<ThreadFigures> out;
  for (const auto &[tid, a] : after) {
    ThreadFigures d = a;
    auto b = before.find(tid);
    if (b != before.end()) {
      d.cpuNs -= b->second.cpuNs;
      d.voluntary -= b->second.voluntary;
      d.involuntary -= b->second.involuntary;
    }
    out.push_back(d);
  }
  std::sort(out.begin(), out.end(),
            [](const ThreadFigures &x, const ThreadFigures &y) { return x.name < y.name; });
  return out;
}

ThreadFigures Total(const std::vector<ThreadFigures> &threads) {
  ThreadFigures t;
  t.name = "total";
  for (const ThreadFigures &f : threads) {
    t.cpuNs += f.cpuNs;
    t.voluntary += f.voluntary;
    t.involuntary += f.involuntary;
  }
  return t;
}

void Row(const char *who, const ThreadFigures &f, double seconds) {
  printf("%-12s %-16s %9.3f %8.3f %9lld %8.1f %9lld\n", who, f.name.c_str(), f.cpuNs / 1e6,
         f.cpuNs / 1e6 / seconds, f.voluntary, static_cast<double>(f.voluntary) / seconds,
         f.involuntary);
}

void Ratio(const char *what, double subject, double floor, double goal) {
  if (floor <= 0) {
    printf("ratio %s library/pair: n/a (the pair measured 0)\n", what);
    return;
  }
  const double r = subject / floor;
  printf("ratio %s library/pair = %.2f (goal <= %.2f: %s)\n", what, r, goal,
         r <= goal ? "met" : "missed");
}

}  // namespace

int main(int argc, char **argv) {
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  ttutest::Broker broker;
  const std::string address = broker.address();
  // Forked before this process starts any thread.
  int libReady = -1, pairReady = -1;
  const pid_t lib = Spawn([&](int fd) { LibraryApp(address, fd); }, &libReady);
  const pid_t pair = Spawn([&](int fd) { PahoPair(address, fd); }, &pairReady);
  const bool libUp = AwaitReady(libReady, 30000);
  const bool ready = AwaitReady(pairReady, 30000) && libUp;
  int failures = ready ? 0 : 1;
  if (ready) {
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the start-up's traffic is over
    const auto lib0 = Snapshot(lib), pair0 = Snapshot(pair);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto lib1 = Snapshot(lib), pair1 = Snapshot(pair);
    const double window = Seconds(Clock::now() - t0);
    const auto libThreads = Delta(lib0, lib1), pairThreads = Delta(pair0, pair1);
    const ThreadFigures libTotal = Total(libThreads), pairTotal = Total(pairThreads);

    printf("idle benchmark, broker %s, window %.1f s, CPU time from %s\n", address.c_str(),
           window, g_schedstat ? "schedstat" : "stat (ticks)");
    printf("%-12s %-16s %9s %8s %9s %8s %9s\n", "process", "thread", "cpu ms", "ms/s", "wake-ups",
           "per s", "preempted");
    for (const ThreadFigures &f : libThreads) Row("library app", f, window);
    Row("library app", libTotal, window);
    for (const ThreadFigures &f : pairThreads) Row("paho pair", f, window);
    Row("paho pair", pairTotal, window);
    Ratio("wake-ups", static_cast<double>(libTotal.voluntary),
          static_cast<double>(pairTotal.voluntary), 1.2);
    Ratio("CPU time", libTotal.cpuNs, pairTotal.cpuNs, 1.5);
    if (libThreads.empty() || pairThreads.empty()) failures = 1;
  } else {
    fprintf(stderr, "a child did not get connected\n");
  }
  kill(lib, SIGKILL);
  kill(pair, SIGKILL);
  waitpid(lib, nullptr, 0);
  waitpid(pair, nullptr, 0);
  printf("failures: %d\n", failures);
  return failures;
}
