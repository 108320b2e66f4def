// State shared by the data center's real-time and SOE/history services:
// frozen reports become history records, which the history queries read.
#pragma once

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <string_view>

#include "module.h"
#include "sim_json.h"

namespace ttusim::hist {

// Store namespaces the meter-data queries share with the services that
// fill them: reported real-time values, SOE records, acquisition files.
inline constexpr const char *kRealtimeNamespace = "realtime";  // device -> {"model", "points"}
inline constexpr const char *kSoeNamespace = "soe";            // sequence number -> SOE record
inline constexpr const char *kAcqFileNamespace = "acqFile";    // CfgSN -> file object

// Store namespace of one device's history records, keyed by a zero-padded
// sequence number (so listing returns them in the order stored). A record:
// {"frozentype", "timestamp", "timestartgather", "timeendgather",
//  "additionalcheck", "body": [{"name", "val"}]}.
std::string HistoryNamespace(std::string_view dev);

// Stores the records of a frozen report for the device; false when the
// report carries no record array.
bool StoreFrozenReport(Context &ctx, std::string_view dev, const cJSON *report);

// A time text cut to "YYYY-MM-DDTHH:MM:SS" (a space separator counts as "T"),
// so that texts of either timestamp format compare in time order.
inline std::string TimeKey(std::string text) {
  if (text.size() > 19) text.resize(19);
  if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
  return text;
}

// True when the time lies in [start, end]; an empty bound is open.
inline bool InRange(const std::string &time, const std::string &start, const std::string &end) {
  const std::string t = TimeKey(time);
  return (start.empty() || t >= TimeKey(start)) && (end.empty() || t <= TimeKey(end));
}

}  // namespace ttusim::hist
