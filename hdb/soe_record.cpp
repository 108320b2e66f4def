// The SOE record: how many bytes each kind occupies in a queue, and the
// console form of one record.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "hdb/soe_queue.h"
#include "osl/console.h"

namespace ttu::hdb {

size_t SoeRecordSize(uint8_t kind) {
  switch (kind) {
    case SOE_KIND_DI_EVT: return SOE_DI_EVT_SIZE;
    case SOE_KIND_ACTION: return SOE_ACTION_SIZE;
    case SOE_KIND_UNION: return SOE_UNION_SIZE;
    default: return 0;
  }
}

}  // namespace ttu::hdb

namespace {

// A fixed-width text field as a terminated string.
struct Text {
  // One byte more than the field, because a text that fills all 64 bytes carries no terminator of
  // its own.
  char s[65];
  explicit Text(const char (&field)[64]) {
    memcpy(s, field, 64);
    s[64] = '\0';
  }
};

void PrintTime(const OslClock &clock) {
  OslClock c;
  // The members are read from an aligned local copy, wherever the clock lies inside the record.
  memcpy(&c, &clock, sizeof c);
  ttu::ConsolePrintf("%04d-%02d-%02d %02d:%02d:%02d.%03d ms :", c.year, c.month, c.day, c.hour,
                     c.minute, c.second, c.millisecond);
}

}  // namespace

extern "C" TTU_API void TSoe_Print(const TSoe *soe) {
  if (!soe) return;
  switch (soe->kind) {
    case SOE_KIND_DI_EVT:
      PrintTime(soe->clock);
      // The temporary Text lives until the end of the full expression, so its buffer stays valid
      // throughout the print call.
      ttu::ConsolePrintf("dev=%s ", Text(soe->dev).s);
      ttu::ConsolePrintf("name=%s val=%d ", Text(soe->name).s, soe->value);
      break;
    case SOE_KIND_ACTION: {
      PrintTime(soe->clock);
      ttu::ConsolePrintf("dev=%s ", Text(soe->dev).s);
      // Caps the count at the capacity of ext, so a larger extCount cannot index past the array;
      // zero or a negative count prints no pairs.
      const int n = soe->extCount < SOE_EXT_MAX ? soe->extCount : SOE_EXT_MAX;
      for (int i = 0; i < n; ++i)
        ttu::ConsolePrintf("%s = %s \n", Text(soe->ext[i].name).s, Text(soe->ext[i].val).s);
      break;
    }
    case SOE_KIND_UNION:
      ttu::ConsolePrintf("RTDB_HY_RPT_TYPE: 0x%08X ",
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(TSoe_GetEvent(soe))));
      break;
    default:
      break;
  }
}
