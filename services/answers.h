// The answer halves of the field-service calls without a broker: each runs
// one call's status rule and filler (or answer reader) on an answer, into a
// record of the call's own type, and releases what it allocated. For the
// fuzz targets and table tests.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>

namespace ttu::services {

// Calls are numbered in the order of their family's header section; the
// index is taken modulo the family's number of calls.
constexpr int kWirelessCalls = 13;
constexpr int kBleCalls = 6;
constexpr int kAcquisitionCalls = 8;

int WirelessAnswer(int call, const cJSON *answer, const uint8_t *seed, size_t seedSize);
int BleAnswer(int call, const cJSON *answer, const uint8_t *seed, size_t seedSize);
int AcquisitionAnswer(int call, const cJSON *answer, const uint8_t *seed, size_t seedSize);

}  // namespace ttu::services

// Every answer reader of the carrier-router and serial-port calls, over
// zeroed records.
namespace ttu::cco {
void TakeAnswers(const cJSON *answer);
}

namespace ttu::uart {
void TakeAnswers(const cJSON *answer);
}
