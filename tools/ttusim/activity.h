// What the simulator sees of the apps on the broker, for the live page: each
// app that sent a message (how many, when, the last one) and the last events
// and notifications that arrived. Kept once enabled (ttusim --http).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ttusim {

// The levels of a topic that name its sender, in any of the terminal's
// orders: SRC/DST/FORMAT/OP/INFO/.., SRC/OS-system/FORMAT/INFO/.. and the
// operator-first SRC/OP/INFO/DST/.., each optionally after the two levels of
// trans mode (USER/TERMINAL/).
struct TopicSource {
  std::string_view prefix;  // "USER/TERMINAL" or empty
  std::string_view app;     // sender
  std::string_view dest;    // receiver ("Broadcast", "*", ...)
  std::string_view info;    // request, response, event, notification
};

// False for a topic that fits none of the orders (e.g. ttusim/control).
bool SourceOf(std::string_view topic, TopicSource *out);

struct AppSeen {
  std::string app;
  std::string prefix;
  std::string first;    // timestamps of the first and the last message
  std::string last;
  std::chrono::steady_clock::time_point lastAt;
  uint64_t messages = 0;
  std::string topic;    // the last message
  std::string payload;  // cut to kPayloadKept bytes
  size_t bytes = 0;     // its whole size
};

struct EventSeen {
  uint64_t seq = 0;
  std::string at;
  std::string app;
  std::string topic;
  std::string payload;  // cut to kPayloadKept bytes
  size_t bytes = 0;     // its whole size
};

class Activity {
 public:
  static constexpr size_t kPayloadKept = 2048;
  static constexpr size_t kEventsKept = 200;
  static constexpr size_t kAppsKept = 1000;

  void enable() { enabled_ = true; }
  // Records one arriving message (from the receive thread). Ignored while disabled.
  void note(std::string_view topic, std::string_view payload);

  std::vector<AppSeen> apps() const;
  // The last max events, newest first.
  std::vector<EventSeen> events(size_t max) const;

 private:
  std::atomic<bool> enabled_{false};
  mutable std::mutex mu_;
  std::map<std::string, AppSeen> apps_;  // by prefix "\n" app
  std::deque<EventSeen> events_;
  uint64_t eventSeq_ = 0;
};

// The activity of this ttusim process.
Activity &SeenApps();

}  // namespace ttusim
