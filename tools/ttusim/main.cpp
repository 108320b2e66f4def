// ttusim: plays the terminal's system apps on an MQTT broker. Wires the
// options, log, store, scheduler, broker connection, modules and control
// topic together, then keeps the connection up until SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "connection.h"
#include "activity.h"
#include "control.h"
#include "http_server.h"
#include "module.h"
#include "options.h"
#include "scheduler.h"
#include "store.h"

using namespace ttusim;

namespace {

constexpr long kRetryMs = 500;  // pause between connection attempts

// Waits up to ms for one of the signals in set; true when one arrived.
bool WaitSignal(const sigset_t &set, long ms) {
  // The split keeps the nanosecond part below one second: 500 ms gives 0 s and 500000000 ns, 1500
  // ms would give 1 s and 500000000 ns. sigtimedwait returns the signal's number, or -1 on a
  // timeout or an interrupted wait, so both of those count as no signal.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  return sigtimedwait(&set, nullptr, &ts) > 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options opt;
  switch (ParseOptions(argc, argv, &opt)) {
    case ParseResult::Help: PrintUsage(stdout); return 0;
    case ParseResult::Error: return 2;
    case ParseResult::Run: break;
  }
  // Rules are parsed before the store or the broker connection is opened, so a bad one ends the
  // run with status 2 and no side effects. They take effect later, once Control exists.
  std::vector<Fault> faults;
  for (const std::string &rule : opt.faults) {
    Fault f;
    std::string error;
    if (!ParseFaultRule(rule, &f, &error)) {
      fprintf(stderr, "ttusim: bad --fault '%s': %s\n", rule.c_str(), error.c_str());
      return 2;
    }
    faults.push_back(f);
  }

  // SIGINT/SIGTERM are taken synchronously by the main thread; blocking them
  // first makes every thread started below inherit the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Without this, a write to a socket or pipe whose reader has gone would end the process instead
  // of failing with EPIPE.
  signal(SIGPIPE, SIG_IGN);

  Log log;
  log.setQuiet(opt.quiet);

  std::unique_ptr<Store> store;
  if (opt.db.empty()) {
    store = OpenMemoryStore();
  } else {
    std::string error;
    store = OpenSqliteStore(opt.db, &error);
    if (!store) {
      fprintf(stderr, "ttusim: cannot open --db '%s': %s\n", opt.db.c_str(), error.c_str());
      return 1;
    }
  }

  Scheduler sched;
  FaultTable faultTable;
  Connection conn(opt.broker, opt.clientId, log);
  if (!conn.valid()) return 1;
  // Context holds references only. The objects it names are declared above it and the modules
  // below it, so on return the modules are destroyed first.
  Context ctx{opt, log, conn, sched, faultTable, *store};

  std::vector<std::unique_ptr<Module>> modules;
  modules.push_back(MakeResponder(ctx));  // first: its rules override the services
  modules.push_back(MakeDataCenter(ctx));
  modules.push_back(MakeOsSystem(ctx));
  modules.push_back(MakeEsdk(ctx));
  modules.push_back(MakeCcoRouter(ctx));
  modules.push_back(MakeUartManager(ctx));
  modules.push_back(MakeCalibration(ctx));
  modules.push_back(MakeLogServer(ctx));
  modules.push_back(MakePeers(ctx));
  modules.push_back(MakeWirelessDcm(ctx));
  modules.push_back(MakeBtManager(ctx));
  modules.push_back(MakeAcqMgtApp(ctx));
  // Plain pointers for Control and the HTTP server; the modules vector keeps ownership and must
  // not drop an element while either is in use.
  std::vector<Module *> views;
  for (auto &m : modules) views.push_back(m.get());
  Control control(ctx, views);
  for (const Fault &f : faults) control.setFault(f);

  HttpServer http(ctx, control, views);
  // A negative port means no page; 0 is a valid request for any free port.
  if (opt.httpPort >= 0) {
    std::string error;
    if (!http.start(opt.httpHost, opt.httpPort, &error)) {
      fprintf(stderr, "ttusim: --http: %s\n", error.c_str());
      return 1;
    }
    log.info("HTTP page %s", http.url().c_str());
  }

  // Filters and handler are set before the loop below makes the first connection attempt.
  for (auto &m : modules)
    for (std::string &f : m->filters()) conn.addFilter(std::move(f));
  conn.addFilter(kControlTopic);
  conn.setHandler([&](std::string_view topic, std::string_view payload) {
    SeenApps().note(topic, payload);
    if (topic == kControlTopic) {
      control.onMessage(payload);
      return;
    }
    // The first module to return true ends the search, so the order of the vector decides who gets
    // a topic that two of them would take.
    for (auto &m : modules)
      if (m->onMessage(topic, payload)) return;
    log.info("IGNORED %.*s: no service takes this topic", static_cast<int>(topic.size()),
             topic.data());
  });

  bool ready = false;
  for (;;) {
    if (!conn.connected()) {
      // After a success the loop goes round at once and checks connected() again; after a failure
      // it pauses, and a stop signal cuts the pause short. A signal that arrives during connect()
      // stays pending until the next wait.
      if (conn.connect()) {
        if (!ready) {
          ready = true;
          log.info("ttusim ready (broker %s, client id %s, db %s)", opt.broker.c_str(),
                   opt.clientId.c_str(), opt.db.empty() ? "in memory" : opt.db.c_str());
        } else {
          log.info("ttusim reconnected");
        }
      } else if (WaitSignal(stopSignals, kRetryMs)) {
        break;
      }
      continue;
    }
    if (WaitSignal(stopSignals, 100)) break;
  }

  // The page goes first because its threads read the modules and set faults through control; the
  // connection closes only after the scheduler has been stopped.
  http.stop();
  sched.stop();
  conn.disconnect();
  log.info("ttusim stopped");
  return 0;
}
