// Storage formats of a telemetry item's raw bytes: the engineering value read
// from them, raw written from a value, and the text a report sends; and the
// local time of day the setters stamp items with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ttuapp/rdb.h"

namespace ttu::rdb {

// The value raw holds in the item's format (RDB_VT_FLOAT: the float32 at the
// start of raw); nothing for the formats that hold no value, and for a
// scaled format whose dotIndex is out of range.
std::optional<float> ValueInRaw(const TYcItem &item);

// Writes raw from v in the item's format; the formats that hold no value and
// an out-of-range dotIndex leave raw alone. Integer conversions saturate
// (NaN gives 0).
void WriteRaw(TYcItem &item, float v);

// The "val" text of a report: the raw scaled integer for the integer
// formats, the date and time texts, the decimal text, else value as "%g".
void ReportText(const TYcItem &item, char *out, size_t size);

// Local seconds since midnight, now.
int32_t SecondsOfDay();

}  // namespace ttu::rdb
