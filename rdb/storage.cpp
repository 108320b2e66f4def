// Storage formats of telemetry items: raw bytes read and written by member
// copies (the records are packed), scaled integers through g_fDotMultArray
// with the product taken in float32 and the quotient in double precision.
#include "rdb/storage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wire/numbers.h"

namespace ttu::rdb {
namespace {

constexpr size_t kRaw = sizeof(TYcItem::raw);

template <class T>
T RawAs(const TYcItem &item) {
  T v;
  std::memcpy(&v, item.raw, sizeof v);
  return v;
}

template <class T>
void PutRaw(TYcItem &item, T v) {
  std::memcpy(item.raw, &v, sizeof v);
}

bool DotInRange(const TYcItem &item) { return item.dotIndex <= RDB_DOT_INDEX_MAX; }

double Mult(const TYcItem &item) { return static_cast<double>(g_fDotMultArray[item.dotIndex]); }

// The date and time layout: year uint16, month, day, one byte not used,
// hour, minute, second.
struct Calendar {
  int year, month, day, hour, minute, second;
};

Calendar CalendarIn(const TYcItem &item) {
  return {RawAs<uint16_t>(item), item.raw[2], item.raw[3], item.raw[5], item.raw[6], item.raw[7]};
}

}  // namespace

std::optional<float> ValueInRaw(const TYcItem &item) {
  switch (item.valueType) {
    case RDB_VT_FLOAT:
      return RawAs<float>(item);
    case RDB_VT_DOUBLE:
      return wire::NarrowFloat(RawAs<double>(item));
    case RDB_VT_TEXT: {
      char text[kRaw + 1];
      std::memcpy(text, item.raw, kRaw);
      text[kRaw] = '\0';
      return wire::NarrowFloat(std::atof(text));
    }
    case RDB_VT_INT32:
    case RDB_VT_UINT32:
    case RDB_VT_INT64:
    case RDB_VT_UINT64:
      break;
    default:
      return std::nullopt;
  }
  if (!DotInRange(item)) return std::nullopt;
  double raw = 0;
  switch (item.valueType) {
    case RDB_VT_INT32: raw = RawAs<int32_t>(item); break;
    case RDB_VT_UINT32: raw = RawAs<uint32_t>(item); break;
    case RDB_VT_INT64: raw = static_cast<double>(RawAs<int64_t>(item)); break;
    default: raw = static_cast<double>(RawAs<uint64_t>(item)); break;
  }
  return wire::NarrowFloat(raw / Mult(item));
}

void WriteRaw(TYcItem &item, float v) {
  switch (item.valueType) {
    case RDB_VT_FLOAT:
      PutRaw(item, v);
      return;
    case RDB_VT_DOUBLE:
      PutRaw(item, static_cast<double>(v));
      return;
    case RDB_VT_TEXT:
      std::memset(item.raw, 0, kRaw);
      std::snprintf(reinterpret_cast<char *>(item.raw), kRaw, "%g", static_cast<double>(v));
      return;
    case RDB_VT_INT32:
    case RDB_VT_UINT32:
    case RDB_VT_INT64:
    case RDB_VT_UINT64:
      break;
    default:
      return;
  }
  if (!DotInRange(item)) return;
  // The product in float32: 1500 x 0.01f is 15 here, 14.99999966 in double.
  const float product = v * g_fDotMultArray[item.dotIndex];
  switch (item.valueType) {
    case RDB_VT_INT32: PutRaw(item, wire::Saturate<int32_t>(product)); break;
    case RDB_VT_UINT32: PutRaw(item, wire::Saturate<uint32_t>(product)); break;
    case RDB_VT_INT64: PutRaw(item, wire::Saturate<int64_t>(product)); break;
    default: PutRaw(item, wire::Saturate<uint64_t>(product)); break;
  }
}

void ReportText(const TYcItem &item, char *out, size_t size) {
  if (!out || size == 0) return;
  switch (item.valueType) {
    case RDB_VT_INT32:
      std::snprintf(out, size, "%d", static_cast<int>(RawAs<int32_t>(item)));
      return;
    case RDB_VT_UINT32:
      std::snprintf(out, size, "%u", static_cast<unsigned>(RawAs<uint32_t>(item)));
      return;
    case RDB_VT_DOUBLE:
      std::snprintf(out, size, "%g", RawAs<double>(item));
      return;
    case RDB_VT_INT64:
    case RDB_VT_UINT64:  // the unsigned format goes through the same signed text
      std::snprintf(out, size, "%lld", static_cast<long long>(RawAs<int64_t>(item)));
      return;
    case RDB_VT_DATETIME: {
      const Calendar c = CalendarIn(item);
      std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                    c.minute, c.second);
      return;
    }
    case RDB_VT_DATE: {
      const Calendar c = CalendarIn(item);
      std::snprintf(out, size, "%04d-%02d-%02d", c.year, c.month, c.day);
      return;
    }
    case RDB_VT_TIME: {
      const Calendar c = CalendarIn(item);
      std::snprintf(out, size, "%02d:%02d:%02d", c.hour, c.minute, c.second);
      return;
    }
    case RDB_VT_TEXT: {
      size_t n = 0;
      while (n + 1 < size && n < kRaw && item.raw[n] != 0) ++n;
      std::memcpy(out, item.raw, n);
      out[n] = '\0';
      return;
    }
    default:
      std::snprintf(out, size, "%g", static_cast<double>(item.value));
      return;
  }
}

// The local conversion is done once per minute of the clock and thread:
// offsets from UTC change only at whole minutes, so within one minute the
// time of day moves with the clock. A clock set back or forward falls
// outside the minute and is converted afresh.
int32_t SecondsOfDay() {
  thread_local time_t minuteStart = -1;
  thread_local int32_t minuteSecondOfDay = 0;
  const time_t now = time(nullptr);
  if (minuteStart < 0 || now < minuteStart || now - minuteStart >= 60) {
    struct tm local {};
    localtime_r(&now, &local);
    minuteStart = now - local.tm_sec;
    minuteSecondOfDay = local.tm_hour * 3600 + local.tm_min * 60;
  }
  return minuteSecondOfDay + static_cast<int32_t>(now - minuteStart);
}

}  // namespace ttu::rdb
