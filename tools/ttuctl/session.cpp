// Connections and result mapping. The data-center client is started the way
// every app starts it (DBC_mqtt_init, then waiting for the running state);
// DBC_mqtt_init also pauses its caller for a second after starting its task,
// so it runs on a helper thread and the run goes on as soon as the client is
// connected.
#include "session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <ttuapp/dbc.h>
#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

namespace ttuctl {

namespace {

// The library writes its diagnostics to standard output; the command's own
// output goes to a duplicate of the original descriptor.
FILE *SetOutputApart(bool verbose) {
  fflush(stdout);
  const int keep = dup(STDOUT_FILENO);
  FILE *stream = keep >= 0 ? fdopen(keep, "w") : nullptr;
  if (!stream) return stdout;
  const int sink = verbose ? dup(STDERR_FILENO) : open("/dev/null", O_WRONLY);
  if (sink >= 0) {
    dup2(sink, STDOUT_FILENO);
    close(sink);
  }
  return stream;
}

TDbcInitParam InitParam(const std::string &broker, const std::string &name, bool verbose) {
  TDbcInitParam p;
  memset(&p, 0, sizeof p);
  memcpy(p.szIpAddr, broker.data(), std::min(broker.size(), sizeof p.szIpAddr - 1));
  memcpy(p.szAppName, name.data(), std::min(name.size(), sizeof p.szAppName - 1));
  p.nDebugLevel = verbose ? 3 : 0;
  return p;
}

bool DataCenterUp() { return DBC_get_runningstate() == 1; }
bool FrameworkUp() { return MQTT_GetConnectionStatus() == 1; }

}  // namespace

Session::Session(const Options &opt)
    : opt_(opt), start_(std::chrono::steady_clock::now()), stream_(SetOutputApart(opt.verbose)),
      out_(stream_, opt.json) {
  if (opt_.trans) {
    // Read by both connections when they start.
    DBC_SetTtuUser(opt_.ttuId.c_str(), opt_.userId.c_str());
    DBC_SetRunMode(1);
  }
}

Session::~Session() { close(); }

void Session::waitUntil(bool (*up)(), const char *which) {
  const auto deadline = start_ + std::chrono::milliseconds(opt_.timeoutMs);
  while (!up()) {
    if (std::chrono::steady_clock::now() >= deadline)
      throw Failure{kExitUnreachable, "broker " + opt_.broker + " unreachable: " + which +
                                          " not connected within " +
                                          std::to_string(opt_.timeoutMs) + " ms"};
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Session::dataCenter() {
  if (dcUp_) return;
  const TDbcInitParam p = InitParam(opt_.broker, opt_.app, opt_.verbose);
  std::thread([p] { DBC_mqtt_init(&p); }).detach();
  dcUp_ = true;
  waitUntil(DataCenterUp, "data-center client");
}

void Session::framework() {
  if (fwUp_) return;
  const TDbcInitParam p = InitParam(opt_.broker, opt_.app + "-fw", opt_.verbose);
  if (!MQTT_Init(&p)) throw Failure{kExitUnreachable, "the messaging framework did not start"};
  fwUp_ = true;
  waitUntil(FrameworkUp, "messaging framework");
}

void Session::check(int rc, const std::string &what) {
  if (rc == 0) return;
  if (rc == -2)
    throw Failure{kExitNoAnswer, what + ": no answer from dataCenter within " +
                                     std::to_string(opt_.timeoutMs) + " ms"};
  if (!DataCenterUp())
    throw Failure{kExitUnreachable, what + ": connection to broker " + opt_.broker + " lost"};
  throw Failure{kExitRefused, what + ": refused by dataCenter"};
}

void Session::noAnswer(const std::string &peer, const std::string &what) {
  if (!FrameworkUp())
    throw Failure{kExitUnreachable, what + ": connection to broker " + opt_.broker + " lost"};
  throw Failure{kExitNoAnswer, what + ": no answer from " + peer + " within " +
                                   std::to_string(opt_.timeoutMs) + " ms"};
}

void Session::close() {
  out_.flush();
  if (!dcUp_ && !fwUp_) return;
  // The framework's task ends its connection within a few ticks. The
  // data-center task looks at its request only every 2 s: the run does not
  // wait for it, the connection ends with the process.
  if (fwUp_) MQTT_Disconnect();
  if (dcUp_) DBC_disconnect();
  for (int i = 0; i < 20 && fwUp_ && FrameworkUp(); ++i) Osl_Delay(1);
  dcUp_ = fwUp_ = false;
}

}  // namespace ttuctl
