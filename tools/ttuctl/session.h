// The connections of one ttuctl run: the data-center client and, for the
// commands that need it, the messaging framework, both named after --app.
// Results of the library's calls become exit statuses here.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "cli.h"
#include "output.h"

namespace ttuctl {

struct Options {
  std::string broker = "tcp://127.0.0.1:1883";
  std::string app;       // data-center client; the framework is APP-fw
  int timeoutMs = 3000;
  bool json = false;
  bool trans = false;
  std::string userId, ttuId;
  bool verbose = false;  // the library's console diagnostics to standard error
};

class Session {
 public:
  // Sets the output apart: from here on the library's console diagnostics go
  // to /dev/null (or standard error with --verbose), the command's output to
  // the original standard output.
  explicit Session(const Options &opt);
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  const Options &options() const { return opt_; }
  int timeout() const { return opt_.timeoutMs; }
  Output &out() { return out_; }

  // Connect once; a connection that is not up when the time-out (counted
  // from the start of the run) has passed ends the run with status 4.
  void dataCenter();
  void framework();

  // A data-center result (0, -1, -2): anything but 0 ends the run, naming
  // what was asked.
  void check(int rc, const std::string &what);
  // A framework request that got no answer (result 0 from the library's
  // request calls).
  [[noreturn]] void noAnswer(const std::string &peer, const std::string &what);

  // Disconnects what was connected and flushes the output.
  void close();

 private:
  void waitUntil(bool (*up)(), const char *which);

  Options opt_;
  std::chrono::steady_clock::time_point start_;
  FILE *stream_;
  Output out_;
  bool dcUp_ = false;
  bool fwUp_ = false;
};

}  // namespace ttuctl
