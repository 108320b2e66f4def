// Fault rules and the table of active faults.
#include "fault.h"

#include <cstdlib>

#include "garble.h"
#include "live.h"
#include "wire/json.h"

namespace ttusim {

namespace {

// Tells the live page that the faults in force changed.
void PostFaults(size_t count) {
  // Skips building the JSON when nobody is served by the live page.
  if (!Live().enabled()) return;
  ttu::wire::Json data(cJSON_CreateObject());
  cJSON_AddNumberToObject(data.get(), "faults", static_cast<double>(count));
  Live().post("faults", data.get());
}

// takesArg false refuses an argument and needsArg refuses its absence; a mode with only takesArg
// accepts both forms.
struct ModeRow {
  const char *name;
  FaultMode mode;
  bool takesArg;
  bool needsArg;
};

constexpr ModeRow kModes[] = {
    {"none", FaultMode::None, false, false},
    {"drop", FaultMode::Drop, false, false},
    {"delay", FaultMode::Delay, true, true},
    {"token", FaultMode::Token, true, false},
    {"status", FaultMode::Status, true, false},
    {"stale", FaultMode::Stale, true, true},
    {"garble", FaultMode::Garble, true, false},
};

// Empty text, signs and blanks are refused, so a negative number cannot get through.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool ParseMs(const std::string &s, int *out) {
  // Nine digits reach at most 999999999, which fits a 32-bit int, so atoi cannot overflow.
  if (!AllDigits(s) || s.size() > 9) return false;
  *out = std::atoi(s.c_str());
  return true;
}

}  // namespace

const char *FaultModeName(FaultMode m) {
  for (const ModeRow &r : kModes)
    if (r.mode == m) return r.name;
  return "?";
}

// *out is written only on success; a failure sets *error and leaves *out as it was.
bool MakeFault(std::string_view service, std::string_view mode, std::optional<std::string> arg,
               std::optional<long> count, Fault *out, std::string *error) {
  if (service.empty()) {
    *error = "missing service";
    return false;
  }
  const ModeRow *row = nullptr;
  for (const ModeRow &r : kModes)
    if (mode == r.name) row = &r;
  if (!row) {
    *error = "unknown fault mode '" + std::string(mode) + "'";
    return false;
  }
  if (arg && !row->takesArg) {
    *error = "mode " + std::string(mode) + " takes no argument";
    return false;
  }
  if (!arg && row->needsArg) {
    *error = "mode " + std::string(mode) + " needs =MS";
    return false;
  }
  Fault f;
  f.service = std::string(service);
  f.mode = row->mode;
  if (f.mode == FaultMode::Delay || f.mode == FaultMode::Stale) {
    // arg is present here, because both modes have needsArg set and its absence was refused above.
    if (!ParseMs(*arg, &f.ms)) {
      *error = "bad milliseconds '" + *arg + "'";
      return false;
    }
  } else if (f.mode == FaultMode::Garble && arg) {
    if (GarblingIndex(*arg) == GarblingCount()) {
      *error = "unknown garbling '" + *arg + "'";
      return false;
    }
    f.arg = *arg;
  } else if (arg) {
    f.arg = *arg;
  }
  if (count) {
    // The upper bound keeps the later cast to int in range. Without a count the fault keeps -1 and
    // lasts until cleared.
    if (*count <= 0 || *count > 1000000000L) {
      *error = "count must be a positive number";
      return false;
    }
    f.count = static_cast<int>(*count);
  }
  *out = std::move(f);
  return true;
}

// Traced for version:delay=200:3: the first colon ends the service "version", the last one in the
// rest gives count 3, and the equals sign splits "delay=200" into mode and argument. MakeFault
// then checks the parts.
bool ParseFaultRule(std::string_view rule, Fault *out, std::string *error) {
  size_t colon = rule.find(':');
  if (colon == std::string_view::npos) {
    *error = "expected WORD:MODE[=ARG][:COUNT]";
    return false;
  }
  std::string_view service = rule.substr(0, colon);
  std::string_view rest = rule.substr(colon + 1);
  std::optional<long> count;
  size_t last = rest.rfind(':');
  if (last != std::string_view::npos) {
    std::string_view tail = rest.substr(last + 1);
    if (!AllDigits(tail) || tail.size() > 10) {
      *error = "bad count '" + std::string(tail) + "'";
      return false;
    }
    count = std::strtol(std::string(tail).c_str(), nullptr, 10);
    rest = rest.substr(0, last);
  }
  std::optional<std::string> arg;
  size_t eq = rest.find('=');
  // With no equals sign, eq is npos and substr takes the whole rest as the mode.
  std::string_view mode = rest.substr(0, eq);
  if (eq != std::string_view::npos) arg = std::string(rest.substr(eq + 1));
  return MakeFault(service, mode, std::move(arg), count, out, error);
}

size_t GarblingOf(const Fault &f) {
  if (!f.arg.empty()) return GarblingIndex(f.arg);
  // take() hands out the use count from before the current request, so the first request gets
  // entry 0 and the order wraps at the end of the table.
  return static_cast<size_t>(f.uses) % GarblingCount();
}

std::string Describe(const Fault &f) {
  std::string s = f.service + " " + FaultModeName(f.mode);
  if (f.mode == FaultMode::Delay || f.mode == FaultMode::Stale)
    s += "=" + std::to_string(f.ms);
  else if (!f.arg.empty())
    s += "=" + f.arg;
  if (f.count >= 0) s += " (" + std::to_string(f.count) + " left)";
  return s;
}

void FaultTable::set(const Fault &f) {
  {
    std::lock_guard<std::mutex> g(mu_);
    // Keeps at most one entry per service text, which is why the loop can stop at the first match;
    // it must stop there anyway, as erase invalidates the iterator.
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
      if (it->service == f.service) {
        faults_.erase(it);
        break;
      }
    }
    if (f.mode != FaultMode::None) faults_.push_back(f);
    size_ = faults_.size();
  }
  // Posted after the lock is released, so the live page is never called with mu_ held.
  PostFaults(size_);
}

void FaultTable::clear() {
  {
    std::lock_guard<std::mutex> g(mu_);
    faults_.clear();
    size_ = 0;
  }
  PostFaults(0);
}

std::optional<Fault> FaultTable::take(std::string_view app, std::string_view name) {
  // The atomic size lets requests pass without taking the mutex while the table is empty.
  if (size_ == 0) return std::nullopt;
  std::unique_lock<std::mutex> g(mu_);
  auto qualified = [&](const std::string &s) {
    // Compares against app/name in place, without building a string for every entry.
    return s.size() == app.size() + 1 + name.size() && s.compare(0, app.size(), app) == 0 &&
           s[app.size()] == '/' && s.compare(app.size() + 1, name.size(), name) == 0;
  };
  auto pick = faults_.end();
  int rank = 0;  // 3 qualified, 2 plain name, 1 wildcard
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    int r = qualified(it->service) ? 3 : it->service == name ? 2 : it->service == "*" ? 1 : 0;
    // The most specific entry wins whatever its position. With faults for *, version and
    // app1/version, a version request of app1 takes the third and one of app2 the second.
    if (r > rank) {
      rank = r;
      pick = it;
    }
  }
  if (pick == faults_.end()) return std::nullopt;
  // Copied before the entry changes, since erase may remove it; the copy's uses therefore excludes
  // this request.
  Fault used = *pick;
  ++pick->uses;
  // A count of 2 drops to 1 and the entry stays; the next request brings it to 0 and removes it. A
  // count of -1 is left alone.
  if (pick->count > 0 && --pick->count == 0) faults_.erase(pick);
  size_ = faults_.size();
  g.unlock();
  if (used.count > 0) PostFaults(size_);  // a counted fault used up one request
  used.count = used.count > 0 ? used.count - 1 : used.count;  // uses left after this one
  return used;
}

std::vector<Fault> FaultTable::list() const {
  std::lock_guard<std::mutex> g(mu_);
  return faults_;
}

}  // namespace ttusim
