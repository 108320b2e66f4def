// Private broker and child-process helpers for the integration tests.
#include "broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace ttutest {

// Runs a mosquitto broker and other programs as child processes by fork and exec, and collects
// their exits with waitpid. The broker picks its port and writes its configuration once, in the
// constructor, so a later start reuses both. For other children a pipe carries standard output and
// error to a reader thread, which cuts them into lines under a mutex; the waiting and output calls
// look at those lines under the same mutex. In both classes a positive pid_ stands for a child not
// yet reaped, and it goes back to -1 once waitpid has collected it.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel choose a free port; getsockname below reads back its choice.
  a.sin_port = 0;
  if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

bool PortAccepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

static std::string MosquittoPath() {
  const char *env = getenv("TTU_MOSQUITTO");
  // A variable that is set but empty counts as unset.
  if (env && *env) return env;
  for (const char *p : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto", "/usr/local/sbin/mosquitto"})
    if (access(p, X_OK) == 0) return p;
  return "mosquitto";
}

Broker::Broker() : port_(FreeLoopbackPort()) {
  char tmpl[] = "/tmp/ttubroker.XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
  dir_ = tmpl;
  conf_ = dir_ + "/mosquitto.conf";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // start() launches the program that reads it.
  std::ofstream(conf_) << "listener " << port_ << " 127.0.0.1\n"
                       << "allow_anonymous true\n"
                       << "persistence false\n"
                       << "log_dest none\n"
                       << "set_tcp_nodelay true\n";
  start();
}

Broker::~Broker() {
  stop();
  // rmdir removes only an empty directory, so the configuration has to go first.
  unlink(conf_.c_str());
  rmdir(dir_.c_str());
}

std::string Broker::address() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

void Broker::start() {
  if (pid_ > 0) return;
  std::string exe = MosquittoPath();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execl(exe.c_str(), "mosquitto", "-c", conf_.c_str(), static_cast<char *>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stdio buffers that fork
    // copied from the test process.
    _exit(127);
  }
  pid_ = pid;
  // 500 rounds with a 10 ms pause give the broker about five seconds.
  for (int i = 0; i < 500; ++i) {
    if (PortAccepts(port_)) return;
    int st;
    // An early exit is noticed here, without sitting out the remaining rounds. This call also
    // reaps the child, hence the reset of pid_.
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("mosquitto exited at start (is it installed?)");
    }
    usleep(10000);
  }
  throw std::runtime_error("mosquitto did not start listening");
}

void Broker::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int st;
  // Blocks until the broker is gone, so that restart() does not find the old one still listening.
  waitpid(pid_, &st, 0);
  pid_ = -1;
}

Process::~Process() {
  if (pid_ > 0) stop(SIGKILL);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void Process::start(const std::string &program, const std::vector<std::string> &args) {
  int p[2];
  if (pipe(p) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(p[1], 1);
    dup2(p[1], 2);
    close(p[0]);
    close(p[1]);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The reader sees end of file only when no write end is open. If the parent kept this one,
  // joining the reader would hang.
  close(p[1]);
  pid_ = pid;
  fd_ = p[0];
  // Started last, because reader() uses fd_ without taking the lock.
  thread_ = std::thread([this] { reader(); });
}

void Process::reader() {
  char buf[4096];
  for (;;) {
    // The read blocks outside the lock, so waitFor() and output() can go on while the child is
    // silent.
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) break;
    std::lock_guard<std::mutex> g(mu_);
    partial_.append(buf, static_cast<size_t>(n));
    size_t pos;
    // One read may hold several lines or part of one: "a\nb" yields the line "a" and leaves "b" in
    // partial_ for the next read.
    while ((pos = partial_.find('\n')) != std::string::npos) {
      lines_.push_back(partial_.substr(0, pos));
      partial_.erase(0, pos + 1);
    }
  }
  std::lock_guard<std::mutex> g(mu_);
  if (!partial_.empty()) lines_.push_back(partial_);
  partial_.clear();
}

bool Process::waitFor(const std::string &text, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  // Starts at 0 in each call, so output from before the call matches too; within a call no line is
  // searched twice.
  size_t seen = 0;
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard<std::mutex> g(mu_);
      for (; seen < lines_.size(); ++seen)
        if (lines_[seen].find(text) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

int Process::stop(int signo) {
  if (pid_ <= 0) return -1;
  kill(pid_, signo);
  int st = 0;
  waitpid(pid_, &st, 0);
  pid_ = -1;
  // Joining after the exit lets the reader drain the pipe, so the lines are complete when this
  // returns.
  if (thread_.joinable()) thread_.join();
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

int Process::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int st = 0;
  // 0 means that the child is still running.
  while (waitpid(pid_, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      stop(9);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
  if (thread_.joinable()) thread_.join();
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

std::vector<std::string> Process::lines() const {
  std::lock_guard<std::mutex> g(mu_);
  return lines_;
}

std::string Process::output() const {
  std::lock_guard<std::mutex> g(mu_);
  std::string s;
  for (auto &l : lines_) s += l + "\n";
  return s + partial_;
}

std::string SimPath() {
  const char *env = getenv("TTU_SIM");
  if (env && *env) return env;
#ifdef TTUSIM_PATH
  return TTUSIM_PATH;
#else
  return "ttusim";
#endif
}

void StartSim(Process &sim, const Broker &broker, const std::vector<std::string> &extra) {
  std::vector<std::string> args{"--broker", broker.address()};
  args.insert(args.end(), extra.begin(), extra.end());
  sim.start(SimPath(), args);
  if (!sim.waitFor("ttusim ready", std::chrono::seconds(10)))
    throw std::runtime_error("ttusim did not become ready:\n" + sim.output());
}

}  // namespace ttutest
