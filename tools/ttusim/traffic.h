// Request and answer totals per simulated app, kept by the request/answer
// engine for the data center's statistics service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ttusim {

struct TrafficTotals {
  uint64_t requests = 0;  // well-formed requests received
  uint64_t rxBytes = 0;   // their payload bytes
  uint64_t answers = 0;   // answers published
  uint64_t txBytes = 0;   // their payload bytes
};

void CountRequest(std::string_view app, size_t bytes);
void CountAnswer(std::string_view app, size_t bytes);
TrafficTotals Traffic(std::string_view app);

}  // namespace ttusim
