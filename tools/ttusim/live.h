// The live feed of the page (--http): changes the services post as they
// happen (reported values, SOE records, faults, apps seen), kept in a ring
// that the server-sent event streams read. Posting costs nothing until the
// HTTP server enables the feed.
#pragma once

#include <cjson/cJSON.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ttusim {

struct LiveEvent {
  uint64_t seq;      // 1, 2, ... in posting order
  std::string kind;  // "values", "soe", "event", "faults", "apps"
  std::string data;  // compact JSON text (no line breaks)
};

class LiveFeed {
 public:
  // A slow reader may lag behind this many events, of this many bytes in all.
  static constexpr size_t kKept = 1024;
  static constexpr size_t kKeptBytes = 8 * 1024 * 1024;

  void enable() { enabled_ = true; }
  bool enabled() const { return enabled_; }

  // Adds an event with data printed compactly; ignored while disabled.
  void post(std::string_view kind, const cJSON *data);

  // Sequence number of the last event posted (0: none yet).
  uint64_t last() const;

  // Waits until an event after `after` exists, wake() is called or timeout
  // passes, then appends the kept events after `after` to *out. *missed is
  // set when some of them have already left the ring. Returns the sequence
  // number to wait after next time.
  uint64_t wait(uint64_t after, std::chrono::milliseconds timeout, std::vector<LiveEvent> *out,
                bool *missed);

  // Wakes every waiter at once (the server is stopping).
  void wake();

 private:
  std::atomic<bool> enabled_{false};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<LiveEvent> ring_;
  size_t bytes_ = 0;  // data bytes in the ring
  uint64_t seq_ = 0;
  uint64_t wakes_ = 0;
};

// The feed of this ttusim process.
LiveFeed &Live();

}  // namespace ttusim
