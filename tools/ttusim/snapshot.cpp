// Documents of the live page's JSON API: view queries and paging, apps seen,
// events, statistics, faults and the modules' views.
#include "snapshot.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>

#include "activity.h"
#include "traffic.h"

namespace ttusim {

namespace {

// Valid UTF-8 without control characters other than tab and line breaks.
bool PrintableText(std::string_view s) {
  // The index moves by whole sequences, so each pass starts where a character should begin. NUL
  // fails the control test, so text accepted here can pass through c_str() without being cut.
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) return false;
      ++i;
      continue;
    }
    // The first byte gives the length: F0 to F4 mean 4, C2 to DF mean 2, and stray continuation
    // bytes, C0 and C1 give 0. F5 and above land in the 3 case, which the next line has to reject.
    const size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (n == 0 || (n == 3 && c >= 0xf0) || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A cut may split a UTF-8 sequence: drop its incomplete tail.
std::string_view WholeCharacters(std::string_view s) {
  // Steps back over at most 3 continuation bytes to the lead byte, then compares how many followed
  // it with how many it needs. E2 82 ends with back 1 and need 2, so both bytes are dropped; E2 82
  // AC has back 2 and stays whole.
  size_t end = s.size(), back = 0;
  while (end > 0 && back < 3 && (static_cast<unsigned char>(s[end - 1]) & 0xc0) == 0x80) {
    --end;
    ++back;
  }
  if (end > 0 && static_cast<unsigned char>(s[end - 1]) >= 0xc0) {
    const unsigned char lead = static_cast<unsigned char>(s[end - 1]);
    const size_t need = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
    if (back < need) return s.substr(0, end - 1);
  }
  return s;
}

// An empty filter keeps every item. Otherwise "name" must contain the filter, ignoring case, and
// an item without a string name is left out.
bool HoldsFilter(const cJSON *item, const std::string &filter) {
  if (filter.empty()) return true;
  const cJSON *name = cJSON_GetObjectItemCaseSensitive(item, "name");
  if (!cJSON_IsString(name)) return false;
  const std::string_view text(name->valuestring);
  // The casts matter: tolower is undefined for negative values, which a plain char can hold for
  // the bytes of UTF-8 names.
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  return std::search(text.begin(), text.end(), filter.begin(), filter.end(), same) != text.end();
}

double Ms(std::chrono::steady_clock::duration d) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

}  // namespace

// An absent parameter reads the same as an empty one, and number() turns both into its default.
std::string ViewQuery::text(std::string_view name) const {
  auto it = params.find(name);
  return it != params.end() ? it->second : std::string();
}

// Text that is not wholly a decimal number, or is longer than 12 characters, gives def, while a
// number out of range is clamped. For AddPage's limit, "9000" gives 5000, "-3" gives 0 and "20x"
// gives 100.
long ViewQuery::number(std::string_view name, long def, long lo, long hi) const {
  const std::string t = text(name);
  if (t.empty() || t.size() > 12) return def;
  char *end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (*end != '\0') return def;
  return std::clamp(v, lo, hi);
}

// The count runs on past the page, so total is the number of matches, not of items sent. With
// offset 100 and limit 50 the matches 100 to 149, counted from 0, are copied. Null items give an
// empty page, and offset and limit are reported as clamped.
void AddPage(const cJSON *items, const ViewQuery &query, cJSON *out, const char *member) {
  const std::string filter = query.text("filter");
  const long offset = query.number("offset", 0, 0, 1000000000L);
  const long limit = query.number("limit", 100, 0, 5000);
  cJSON *page = cJSON_AddArrayToObject(out, member);
  long total = 0;
  for (const cJSON *it = items ? items->child : nullptr; it; it = it->next) {
    if (!HoldsFilter(it, filter)) continue;
    // A deep copy, because page frees what it holds and the item is still linked into the caller's
    // list.
    if (total >= offset && total < offset + limit) cJSON_AddItemToArray(page, cJSON_Duplicate(it, 1));
    ++total;
  }
  cJSON_AddNumberToObject(out, "total", static_cast<double>(total));
  cJSON_AddNumberToObject(out, "offset", static_cast<double>(offset));
  cJSON_AddNumberToObject(out, "limit", static_cast<double>(limit));
}

// Parses a payload only when it is held whole: the first bytes of a cut one could be valid JSON
// with another meaning, as 12 is of 1234. The caller owns the returned value.
cJSON *PayloadJson(std::string_view payload, size_t whole) {
  if (whole <= payload.size()) {
    if (cJSON *json = cJSON_ParseWithLength(payload.data(), payload.size())) return json;
  } else {
    payload = WholeCharacters(payload);
  }
  std::string text;
  if (PrintableText(payload)) {
    text.assign(payload);
  } else {
    static const char kHex[] = "0123456789ABCDEF";
    text = "hex:";
    for (unsigned char c : payload) {
      text.push_back(kHex[c >> 4]);
      text.push_back(kHex[c & 15]);
    }
  }
  if (whole > payload.size()) text += "\xE2\x80\xA6";  // an ellipsis: cut short
  return cJSON_CreateString(text.c_str());
}

void AppsDocument(cJSON *out) {
  cJSON *apps = cJSON_AddArrayToObject(out, "apps");
  const auto now = std::chrono::steady_clock::now();
  for (const AppSeen &a : SeenApps().apps()) {
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "app", a.app.c_str());
    cJSON_AddStringToObject(e, "prefix", a.prefix.c_str());
    cJSON_AddStringToObject(e, "first", a.first.c_str());
    cJSON_AddStringToObject(e, "last", a.last.c_str());
    // Measured on the steady clock, so setting the system time does not disturb it.
    cJSON_AddNumberToObject(e, "idleMs", Ms(now - a.lastAt));
    cJSON_AddNumberToObject(e, "messages", static_cast<double>(a.messages));
    cJSON_AddStringToObject(e, "topic", a.topic.c_str());
    cJSON_AddNumberToObject(e, "bytes", static_cast<double>(a.bytes));
    // The second argument is the message's full size, so a kept payload shorter than that is shown
    // as cut.
    cJSON_AddItemToObject(e, "payload", PayloadJson(a.payload, a.bytes));
    cJSON_AddItemToArray(apps, e);
  }
}

void AddEvents(cJSON *out, size_t max) {
  cJSON *events = cJSON_AddArrayToObject(out, "events");
  for (const EventSeen &ev : SeenApps().events(max)) {
    cJSON *e = cJSON_CreateObject();
    cJSON_AddNumberToObject(e, "seq", static_cast<double>(ev.seq));
    cJSON_AddStringToObject(e, "at", ev.at.c_str());
    cJSON_AddStringToObject(e, "app", ev.app.c_str());
    cJSON_AddStringToObject(e, "topic", ev.topic.c_str());
    cJSON_AddNumberToObject(e, "bytes", static_cast<double>(ev.bytes));
    cJSON_AddItemToObject(e, "payload", PayloadJson(ev.payload, ev.bytes));
    cJSON_AddItemToArray(events, e);
  }
}

void StatsDocument(const std::vector<Module *> &modules, cJSON *out) {
  cJSON *services = cJSON_AddObjectToObject(out, "services");
  Totals totals;
  // The modules add to one services object and one Totals, so invalid and unknown are sums over
  // all of them.
  for (const Module *m : modules) m->stats(services, &totals);
  cJSON_AddNumberToObject(out, "invalid", static_cast<double>(totals.invalid));
  cJSON_AddNumberToObject(out, "unknown", static_cast<double>(totals.unknown));
  cJSON *traffic = cJSON_AddObjectToObject(out, "traffic");
  for (const Module *m : modules) {
    // Traffic is counted by app name, so modules sharing a name share one entry; without this test
    // the same totals would appear twice.
    if (cJSON_GetObjectItemCaseSensitive(traffic, m->app())) continue;
    const TrafficTotals t = Traffic(m->app());
    cJSON *e = cJSON_AddObjectToObject(traffic, m->app());
    cJSON_AddNumberToObject(e, "requests", static_cast<double>(t.requests));
    cJSON_AddNumberToObject(e, "rxBytes", static_cast<double>(t.rxBytes));
    cJSON_AddNumberToObject(e, "answers", static_cast<double>(t.answers));
    cJSON_AddNumberToObject(e, "txBytes", static_cast<double>(t.txBytes));
  }
}

cJSON *FaultJson(const Fault &f) {
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "service", f.service.c_str());
  cJSON_AddStringToObject(e, "mode", FaultModeName(f.mode));
  cJSON_AddStringToObject(e, "arg", f.arg.c_str());
  cJSON_AddNumberToObject(e, "ms", f.ms);
  cJSON_AddNumberToObject(e, "count", f.count);
  cJSON_AddStringToObject(e, "text", Describe(f).c_str());
  return e;
}

void FaultsDocument(const FaultTable &faults, cJSON *out) {
  cJSON *list = cJSON_AddArrayToObject(out, "faults");
  for (const Fault &f : faults.list()) cJSON_AddItemToArray(list, FaultJson(f));
}

void ModulesDocument(const std::vector<Module *> &modules, cJSON *out) {
  cJSON *list = cJSON_AddArrayToObject(out, "modules");
  for (const Module *m : modules) {
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "app", m->app());
    cJSON *views = cJSON_AddArrayToObject(e, "views");
    for (const std::string &v : m->views()) cJSON_AddItemToArray(views, cJSON_CreateString(v.c_str()));
    cJSON_AddItemToArray(list, e);
  }
}

}  // namespace ttusim
