// The documents of the live page's JSON API other than the modules' own
// views: apps seen, events, request statistics and faults. Each is built on
// an HTTP server thread from state that keeps its own lock.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <string_view>
#include <vector>

#include "fault.h"
#include "module.h"

namespace ttusim {

// A message payload as a JSON value: the parsed JSON when it is JSON, else
// the text when it is printable UTF-8, else "hex:" and its bytes in hex. A
// payload cut short (whole > payload.size()) is shown as text with "…".
cJSON *PayloadJson(std::string_view payload, size_t whole);

// {"apps": [{"app", "prefix", "first", "last", "idleMs", "messages",
//  "topic", "bytes", "payload"}]}, the last message of each app seen.
void AppsDocument(cJSON *out);

// out["events"]: the last max events and notifications that arrived, newest
// first: [{"seq", "at", "app", "topic", "bytes", "payload"}].
void AddEvents(cJSON *out, size_t max);

// {"services": {"APP/NAME": {"received", "answered", "latencyMs",
//  "maxLatencyMs"}}, "invalid", "unknown", "traffic": {APP: {"requests",
//  "rxBytes", "answers", "txBytes"}}}.
void StatsDocument(const std::vector<Module *> &modules, cJSON *out);

// {"service", "mode", "arg", "ms", "count" (-1: until cleared), "text"}.
cJSON *FaultJson(const Fault &f);

// {"faults": [FaultJson of each fault in force]}.
void FaultsDocument(const FaultTable &faults, cJSON *out);

// {"modules": [{"app", "views": [NAME]}]}.
void ModulesDocument(const std::vector<Module *> &modules, cJSON *out);

}  // namespace ttusim
