// What a simulated system app is made of: the module interface, the shared
// context, and the service table rows that map a request to its handler.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "connection.h"
#include "fault.h"
#include "log.h"
#include "options.h"
#include "scheduler.h"
#include "store.h"

namespace ttusim {

// Everything modules and their handlers may use; owned by main.
struct Context {
  const Options &opt;
  Log &log;
  Connection &conn;
  Scheduler &sched;
  FaultTable &faults;
  Store &store;
};

// One request, split by the module's topic grammar. Views point into the
// arriving topic and stay valid while the request is handled.
struct Request {
  std::string_view topic;    // as received
  std::string_view prefix;   // "USER/TERMINAL/" in trans mode, else empty
  std::string_view app;      // the requesting app
  std::string_view op;       // get, set, action, ...
  std::string_view words;    // service words after "request/"
  const cJSON *root = nullptr;  // the parsed payload (an object)
  // What a handler leaves to do once its answer has gone out (a report that
  // follows the answer, data pushed after it). Run after the answer is
  // published, after the delayed answer under a delay fault; not run when
  // the handler sends no answer.
  mutable std::vector<std::function<void()>> after;
};

// Fills the answer, which already holds "token" and "timestamp". Returns
// false to send no answer at all.
using Handler = bool (*)(Context &ctx, const Request &req, cJSON *answer);

// One row of a module's service table.
struct Service {
  const char *name;        // fault and statistics key, e.g. "version"
  const char *op;          // request operator
  const char *request;     // request words; a "+" word matches any one word
  const char *responseOp;  // answer operator
  const char *response;    // answer words; nullptr: the request's own words
  Handler handler;
};

// Request/answer counters of the modules, filled for the "stats" command.
struct Totals {
  uint64_t invalid = 0;  // not JSON, no usable token, malformed topic
  uint64_t unknown = 0;  // no row in the service table
};

// The query parameters of a view of the live page (/api/NAME?dev=..&offset=..).
struct ViewQuery {
  std::map<std::string, std::string, std::less<>> params;

  // The parameter's text, "" when absent.
  std::string text(std::string_view name) const;
  // The parameter as a whole number within [lo, hi]; def when absent or not a number.
  long number(std::string_view name, long def, long lo, long hi) const;
};

// Adds the page of items (an array of objects; null: none) the query asks for to out:
// the elements whose "name" holds the query's "filter" (in any letter case),
// from "offset" on, at most "limit" (default 100, at most 5000), as the array
// out[member]; with "total" (the elements that match), "offset" and "limit".
void AddPage(const cJSON *items, const ViewQuery &query, cJSON *out, const char *member);

class Module {
 public:
  virtual ~Module() = default;
  // The system app played, e.g. "dataCenter".
  virtual const char *app() const = 0;
  // Topic filters to subscribe.
  virtual std::vector<std::string> filters() const = 0;
  // True when the message was addressed to this module (answered or not).
  virtual bool onMessage(std::string_view topic, std::string_view payload) = 0;
  // Adds {"APP/NAME": {"received": N, "answered": N}} members and totals.
  virtual void stats(cJSON *services, Totals *totals) const = 0;
  // A control command the module owns: false when the name is not one of its
  // commands; otherwise fills the ack, or *error when it rejects the command.
  virtual bool command(std::string_view, const cJSON *, cJSON *, std::string *) { return false; }

  // Sections of the live page (--http) this module fills, served as /api/NAME.
  virtual std::vector<std::string> views() const { return {}; }
  // Fills out (an object) for one of views(); false for another name. Runs on
  // an HTTP server thread while the receive thread goes on: it may read only
  // state kept behind a lock of its own (the store, atomics, locked members).
  virtual bool view(std::string_view, const ViewQuery &, cJSON *) const { return false; }
};

std::unique_ptr<Module> MakeDataCenter(Context &ctx);
std::unique_ptr<Module> MakeOsSystem(Context &ctx);   // OS-system: commands, keep-alive probes
std::unique_ptr<Module> MakeEsdk(Context &ctx);       // esdk: device data, interface addresses
std::unique_ptr<Module> MakeCalibration(Context &ctx);  // a calibration app: adjust, coefficients
std::unique_ptr<Module> MakeLogServer(Context &ctx);  // logserver: records monitored frames
std::unique_ptr<Module> MakeCcoRouter(Context &ctx);  // ccoRouter: a simulated carrier network
std::unique_ptr<Module> MakeUartManager(Context &ctx);  // uartManager: serial ports
std::unique_ptr<Module> MakeResponder(Context &ctx);  // answers programmed over the control topic
std::unique_ptr<Module> MakePeers(Context &ctx);      // other apps and meters, driven by commands
std::unique_ptr<Module> MakeWirelessDcm(Context &ctx);  // wirelessDCM: modems, SIM, APNs, texts
std::unique_ptr<Module> MakeBtManager(Context &ctx);    // btManager: parameters, ports, connections
std::unique_ptr<Module> MakeAcqMgtApp(Context &ctx);    // acqMgtApp: transparent frames to meters

// Local time as "YYYY-MM-DDTHH:MM:SS.mmm+0800" (the zone suffix is fixed).
void FormatTimestamp(char (&out)[32]);

// Splits up to max levels off topic into lv; *tail receives what follows the
// max-th "/" (empty when the topic has no more levels). Returns the count.
size_t SplitTopic(std::string_view topic, std::string_view *lv, size_t max, std::string_view *tail);

// Splits a topic of five levels, or of five behind the two trans-mode
// levels, into lv (room for 8); *base is the index of the first of the five
// (0 or 2). False for any other number of levels.
bool SplitFiveLevels(std::string_view topic, std::string_view *lv, size_t *base);

// Service words against a pattern of words where "+" matches any non-empty word.
bool MatchWords(std::string_view pattern, std::string_view words);

}  // namespace ttusim
