// Small builders of SOE records for the history-and-events tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ttuapp/hdb.h"

namespace soetest {

// The date is always 2024-01-02 and the hour 3. Seconds carry into minutes, so Clock(125) is
// 03:02:05, but not into hours, so second must stay below 3600.
inline OslClock Clock(int second, int millisecond = 0) {
  OslClock c;
  memset(&c, 0, sizeof c);
  c.year = 2024;
  c.month = 1;
  c.day = 2;
  c.hour = 3;
  c.minute = second / 60;
  c.second = static_cast<uint8_t>(second % 60);
  c.millisecond = static_cast<uint16_t>(millisecond);
  return c;
}

// A text of 64 bytes or more fills the field and leaves no terminator, so reads must stop at the
// width, as Name and Dev do.
inline void SetText(char (&field)[64], const std::string &text) {
  memset(field, 0, sizeof field);
  memcpy(field, text.data(), text.size() < 64 ? text.size() : 64);
}

inline TSoe Di(const std::string &dev, const std::string &name, int value, int second = 0) {
  TSoe s;
  memset(&s, 0, sizeof s);
  s.kind = SOE_KIND_DI_EVT;
  s.clock = Clock(second);
  SetText(s.dev, dev);
  SetText(s.name, name);
  s.value = static_cast<uint8_t>(value);
  return s;
}

// Starts from Di, so the record's own clock is Clock(0). extCount must fit the ext array, as
// nothing here limits it. The third entry gets type 2, name "x2", value "20" and clock
// 03:00:02.005.
inline TSoe Action(const std::string &dev, const std::string &name, int value, int extCount) {
  TSoe s = Di(dev, name, value);
  s.kind = SOE_KIND_ACTION;
  s.extCount = static_cast<uint8_t>(extCount);
  for (int i = 0; i < extCount; ++i) {
    s.ext[i].type = static_cast<uint8_t>(i);
    SetText(s.ext[i].name, "x" + std::to_string(i));
    SetText(s.ext[i].val, std::to_string(i * 10));
    s.ext[i].clock = Clock(i, 5);
  }
  return s;
}

// A UNION record carrying a new event (the queue takes ownership when added).
inline TSoe Union(uint16_t eventId, cJSON *body = nullptr) {
  TSoe s;
  memset(&s, 0, sizeof s);
  TEvent *ev = static_cast<TEvent *>(calloc(1, sizeof(TEvent)));
  ev->eventId = eventId;
  ev->body = body;
  TSoe_SetEvent(&s, ev);
  return s;
}

inline std::string Name(const TSoe &s) { return std::string(s.name, strnlen(s.name, 64)); }
inline std::string Dev(const TSoe &s) { return std::string(s.dev, strnlen(s.dev, 64)); }

}  // namespace soetest
