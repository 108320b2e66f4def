// The live feed: a bounded ring of posted events and the waits of the
// server-sent event streams on it.
#include "live.h"

#include "wire/json.h"

namespace ttusim {

void LiveFeed::post(std::string_view kind, const cJSON *data) {
  if (!enabled_) return;
  ttu::wire::JsonText text = ttu::wire::PrintCompact(data);
  if (!text) return;
  {
    std::lock_guard<std::mutex> g(mu_);
    ring_.push_back(LiveEvent{++seq_, std::string(kind), text.get()});
    bytes_ += ring_.back().data.size();
    while (ring_.size() > kKept || (bytes_ > kKeptBytes && ring_.size() > 1)) {
      bytes_ -= ring_.front().data.size();
      ring_.pop_front();
    }
  }
  cv_.notify_all();
}

uint64_t LiveFeed::last() const {
  std::lock_guard<std::mutex> g(mu_);
  return seq_;
}

uint64_t LiveFeed::wait(uint64_t after, std::chrono::milliseconds timeout,
                        std::vector<LiveEvent> *out, bool *missed) {
  std::unique_lock<std::mutex> lk(mu_);
  const uint64_t wakes = wakes_;
  cv_.wait_for(lk, timeout, [&] { return seq_ > after || wakes_ != wakes; });
  *missed = !ring_.empty() && ring_.front().seq > after + 1;
  for (const LiveEvent &e : ring_)
    if (e.seq > after) out->push_back(e);
  return seq_ > after ? seq_ : after;
}

void LiveFeed::wake() {
  {
    std::lock_guard<std::mutex> g(mu_);
    ++wakes_;
  }
  cv_.notify_all();
}

LiveFeed &Live() {
  static LiveFeed *feed = new LiveFeed;  // posted to by every thread until exit
  return *feed;
}

}  // namespace ttusim
