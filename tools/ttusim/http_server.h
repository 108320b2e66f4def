// The live page (--http): one HTML page with its script and style, a JSON API
// over the simulator's state and a server-sent event stream of its changes.
// Served on threads of its own; every handler reads state that keeps its own
// lock, and faults are set through the same Control as the control topic.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control.h"
#include "module.h"

namespace ttusim {

class HttpServer {
 public:
  HttpServer(Context &ctx, Control &control, std::vector<Module *> modules);
  ~HttpServer();  // stops
  HttpServer(const HttpServer &) = delete;
  HttpServer &operator=(const HttpServer &) = delete;

  // Binds host:port (port 0: any free port), enables the live feed and the
  // record of apps seen, and serves until stop(). False with a reason in
  // *error when the address cannot be bound (or HTTP support is not built in).
  bool start(const std::string &host, int port, std::string *error);
  // The page's address, "http://HOST:PORT/" (after start).
  std::string url() const;
  // Ends the event streams and the server and waits for its threads. Idempotent.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ttusim
