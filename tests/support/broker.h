// Test support: a private mosquitto broker on a free loopback port, and a
// child process runner for ttusim and other peers.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ttutest {

// A free TCP port on 127.0.0.1 (bound once and released).
int FreeLoopbackPort();

// True when something accepts TCP connections on 127.0.0.1:port.
bool PortAccepts(int port);

// A mosquitto broker owned by one test. Started by the constructor; stop()
// and start() may be called mid-test (the port stays the same, so clients
// can reconnect to it).
class Broker {
 public:
  Broker();
  ~Broker();
  Broker(const Broker &) = delete;
  Broker &operator=(const Broker &) = delete;

  void start();
  void stop();
  void restart() { stop(); start(); }
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  std::string address() const;   // "tcp://127.0.0.1:PORT"

 private:
  int port_;
  pid_t pid_ = -1;
  std::string dir_;
  std::string conf_;
};

// A child process whose standard output and error are collected line by line.
class Process {
 public:
  Process() = default;
  ~Process();
  Process(const Process &) = delete;
  Process &operator=(const Process &) = delete;

  // Starts program with args (argv[0] is program).
  void start(const std::string &program, const std::vector<std::string> &args);
  // Waits until some output line contains text; false after the time-out.
  bool waitFor(const std::string &text, std::chrono::milliseconds timeout);
  // Sends a signal and waits for the exit; returns the exit status (or 128+signal).
  int stop(int signo = 15);
  // Waits for the process to end by itself; its exit status (or 128+signal),
  // or -1 when it still runs after the time-out (it is then stopped).
  int wait(std::chrono::milliseconds timeout);
  bool running() const { return pid_ > 0; }
  std::vector<std::string> lines() const;
  std::string output() const;

 private:
  void reader();
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
  std::string partial_;
};

// Path of the built ttusim program.
std::string SimPath();

// Starts ttusim against the broker with extra args and waits until it is ready.
void StartSim(Process &sim, const Broker &broker, const std::vector<std::string> &extra = {});

}  // namespace ttutest
