// Fault injection: per-service faults set from the command line or the
// control topic, each lasting for a number of requests or until cleared.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ttusim {

enum class FaultMode { None, Drop, Delay, Token, Status, Stale, Garble };

struct Fault {
  std::string service;   // service name, "app/name", or "*" for every service
  FaultMode mode = FaultMode::None;
  std::string arg;       // token or status text (empty: the default)
  int ms = 0;            // delay / stale
  int count = -1;        // requests left; -1 until cleared
  int uses = 0;          // requests it was applied to before this one
};

// The garbling (garble.h) a garble fault applies to this request: the one
// its argument names, or without one the next in the table's order.
size_t GarblingOf(const Fault &f);

const char *FaultModeName(FaultMode m);

// Builds a fault from its parts; false with a reason in *error when the mode
// is unknown, an argument is missing or malformed, or the count is not
// positive. mode "none" gives FaultMode::None (clear).
bool MakeFault(std::string_view service, std::string_view mode, std::optional<std::string> arg,
               std::optional<long> count, Fault *out, std::string *error);

// "WORD:MODE[=ARG][:COUNT]". ARG cannot hold ':' (a second ':' starts the count).
bool ParseFaultRule(std::string_view rule, Fault *out, std::string *error);

// "version drop (2 left)" and the like, for the log and acks.
std::string Describe(const Fault &f);

class FaultTable {
 public:
  // Replaces the fault of f.service; FaultMode::None removes it.
  void set(const Fault &f);
  void clear();

  // The fault to apply to one request of service `name` of `app`: the entry
  // for "app/name", else for "name", else for "*". Consumes one use of a
  // counted fault (removing it at zero). Fast when no fault is set.
  std::optional<Fault> take(std::string_view app, std::string_view name);

  std::vector<Fault> list() const;

 private:
  mutable std::mutex mu_;
  std::vector<Fault> faults_;
  std::atomic<size_t> size_{0};
};

}  // namespace ttusim
