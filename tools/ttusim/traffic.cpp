// Request and answer totals per simulated app.
#include "traffic.h"

#include <map>
#include <mutex>
#include <string>

namespace ttusim {

namespace {

// Adds up requests, answers and their bytes per app name in one process-wide table behind a mutex;
// an app's entry starts at zero with its first count.
struct Tally {
  std::mutex mu;
  std::map<std::string, TrafficTotals, std::less<>> byApp;
};

Tally &State() {
  static Tally *t = new Tally;  // used by the receive thread until exit
  return *t;
}

}  // namespace

void CountRequest(std::string_view app, size_t bytes) {
  Tally &t = State();
  std::lock_guard<std::mutex> g(t.mu);
  TrafficTotals &tt = t.byApp[std::string(app)];
  ++tt.requests;
  tt.rxBytes += bytes;
}

void CountAnswer(std::string_view app, size_t bytes) {
  Tally &t = State();
  std::lock_guard<std::mutex> g(t.mu);
  TrafficTotals &tt = t.byApp[std::string(app)];
  ++tt.answers;
  tt.txBytes += bytes;
}

// Returns a copy taken under the lock. Looking up an app not yet counted gives zeros and adds no
// entry.
TrafficTotals Traffic(std::string_view app) {
  Tally &t = State();
  std::lock_guard<std::mutex> g(t.mu);
  auto it = t.byApp.find(app);
  return it != t.byApp.end() ? it->second : TrafficTotals{};
}

}  // namespace ttusim
