// watch: arrivals as they come, one line each, until SIGINT or SIGTERM.
// Notifications reach the data-center client's notification callbacks;
// change reports broadcast by apps reach a framework event callback over a
// subscription of their topic; SOE requests of other apps reach the SOE
// queues (receiving mode), which the main thread reads.
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <ttuapp/dbc.h>
#include <ttuapp/hdb.h>
#include <ttuapp/mqtt.h>
#include <ttuapp/osl.h>

#include "session.h"

namespace ttuctl {

namespace {

enum Kind { kParameter, kRead, kWrite, kControl, kReport, kSoe, kKinds };
constexpr const char *kKindNames[kKinds] = {"parameter", "read", "write",
                                            "control",   "report", "soe"};

struct Filter {
  Kind kind;
  std::string dev;  // empty: every device
};

// What the callbacks need; they are plain C function pointers. The filters
// are set before the first connection and not changed after; mu serialises
// the callbacks with the end of the watch, after which they print nothing.
struct Watch {
  Output *out = nullptr;
  std::vector<Filter> filters;
  std::mutex mu;
  bool stopped = false;
};
Watch g_watch;

bool Wanted(Kind kind, const std::string &dev) {
  if (g_watch.stopped) return false;
  for (const Filter &f : g_watch.filters)
    if (f.kind == kind && (f.dev.empty() || f.dev == dev)) return true;
  return false;
}

bool Watching(Kind kind) {
  for (const Filter &f : g_watch.filters)
    if (f.kind == kind) return true;
  return false;
}

std::string ClockText(const OslClock &c) {
  char buf[40];
  snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned(c.year),
           unsigned(c.month), unsigned(c.day), unsigned(c.hour), unsigned(c.minute),
           unsigned(c.second), unsigned(c.millisecond));
  return buf;
}

// The arrival time: "HH:MM:SS.mmm" on the line, the whole text in JSON.
std::string Now(bool full) {
  OslClock c;
  Osl_Get_Real_Clock(&c);
  const std::string t = ClockText(c);
  return full ? t : t.substr(11);
}

// One arrival: its JSON object (kind, time and members) and its line for
// people, printed in the form asked.
class Arrival {
 public:
  Arrival(Kind kind, const std::string &where) : doc_(cJSON_CreateObject()) {
    AddText(doc_.get(), "time", Now(true));
    AddText(doc_.get(), "kind", kKindNames[kind]);
    text_ = Now(false) + "  " + kKindNames[kind] + "  " + where;
  }
  cJSON *json() { return doc_.get(); }
  void word(const std::string &w) {
    if (!w.empty()) text_ += "  " + w;
  }
  void emit() {
    if (g_watch.out->json())
      g_watch.out->line(doc_.get());
    else {
      g_watch.out->text(text_);
      g_watch.out->flush();
    }
  }

 private:
  Json doc_;
  std::string text_;
};

std::string ModelDev(const std::string &model, const std::string &dev) {
  return model + "/" + dev;
}

void OnParamChanged(const char *model, const char *dev) {
  std::lock_guard<std::mutex> g(g_watch.mu);
  if (!Wanted(kParameter, dev)) return;
  Arrival a(kParameter, ModelDev(model, dev));
  AddText(a.json(), "model", model);
  AddText(a.json(), "dev", dev);
  a.emit();
}

void OnPairs(Kind kind, const char *model, const char *dev, TDbcParamNotify *n) {
  std::lock_guard<std::mutex> g(g_watch.mu);
  if (!Wanted(kind, dev)) return;
  Arrival a(kind, ModelDev(model, dev));
  AddText(a.json(), "model", model);
  AddText(a.json(), "dev", dev);
  const bool response = n->bIsResponse != 0;
  AddText(a.json(), "type", response ? "response" : "request");
  a.word(response ? "response" : "request");
  cJSON *values = cJSON_AddArrayToObject(a.json(), "values");
  for (int i = 0; i < Clamp(n->nCount, DBC_NOTIFY_PAIRS_MAX); ++i) {
    const std::string name = Field(n->items[i].szName), value = Field(n->items[i].szValue);
    cJSON *o = cJSON_CreateObject();
    AddText(o, "name", name);
    AddText(o, "value", value);
    cJSON_AddItemToArray(values, o);
    a.word(value.empty() ? name : name + "=" + value);
  }
  a.emit();
}

void OnParamRead(const char *model, const char *dev, TDbcParamNotify *n) {
  OnPairs(kRead, model, dev, n);
}

void OnParamWrite(const char *model, const char *dev, TDbcParamNotify *n) {
  OnPairs(kWrite, model, dev, n);
}

void OnDevCtrl(TDbcDevCtrl *c) {
  std::lock_guard<std::mutex> g(g_watch.mu);
  const std::string model = Field(c->szModel), dev = Field(c->szDev);
  if (!Wanted(kControl, dev)) return;
  Arrival a(kControl, ModelDev(model, dev));
  AddText(a.json(), "model", model);
  AddText(a.json(), "dev", dev);
  const bool response = c->bIsResponse != 0;
  AddText(a.json(), "type", response ? "response" : "request");
  AddText(a.json(), "cmdObj", Field(c->szCmdObj));
  AddText(a.json(), "cmdCode", Field(c->szCmdCode));
  a.word(response ? "response" : "request");
  a.word("obj=" + Field(c->szCmdObj));
  a.word("code=" + Field(c->szCmdCode));
  if (response) {
    const int result = c->nResultCode;
    cJSON_AddNumberToObject(a.json(), "resultCode", result);
    a.word("result=" + std::to_string(result));
  }
  a.emit();
}

// APP/Broadcast/JSON/report/notification/MODEL/DEV.
int OnEvent(const TTitleDef *title, cJSON *json) {
  std::lock_guard<std::mutex> g(g_watch.mu);
  auto level = [title](int i) { return Field(title->items[i].tag); };
  if (title->count < 7 || level(1) != "Broadcast" || level(3) != "report" ||
      level(4) != "notification")
    return 0;
  const std::string model = level(5), dev = level(6);
  if (!Wanted(kReport, dev)) return 1;
  Arrival a(kReport, ModelDev(model, dev));
  AddText(a.json(), "from", level(0));
  AddText(a.json(), "model", model);
  AddText(a.json(), "dev", dev);
  const cJSON *type = cJSON_GetObjectItemCaseSensitive(json, "datatype");
  if (cJSON_IsString(type)) AddText(a.json(), "datatype", type->valuestring);
  cJSON *values = cJSON_AddArrayToObject(a.json(), "values");
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(json, "body");
  for (const cJSON *e = cJSON_IsArray(body) ? body->child : nullptr; e; e = e->next) {
    if (!cJSON_IsObject(e)) continue;
    cJSON *o = cJSON_CreateObject();
    for (const char *m : {"name", "val", "quality", "timestamp"}) {
      const cJSON *v = cJSON_GetObjectItemCaseSensitive(e, m);
      if (v) AddText(o, strcmp(m, "val") == 0 ? "value" : m, CellText(v));
    }
    cJSON_AddItemToArray(values, o);
    a.word(CellText(cJSON_GetObjectItemCaseSensitive(e, "name")) + "=" +
           CellText(cJSON_GetObjectItemCaseSensitive(e, "val")));
  }
  a.word("(from " + level(0) + ")");
  a.emit();
  return 1;
}

void OnSoe(const TSoe &rec) {
  std::lock_guard<std::mutex> g(g_watch.mu);
  if (rec.kind != SOE_KIND_DI_EVT && rec.kind != SOE_KIND_ACTION) return;
  const std::string dev = Field(rec.dev), name = Field(rec.name);
  if (!Wanted(kSoe, dev)) return;
  Arrival a(kSoe, dev);
  const int state = rec.value;
  const OslClock clock = rec.clock;
  AddText(a.json(), "dev", dev);
  AddText(a.json(), "event", name);
  cJSON_AddNumberToObject(a.json(), "state", state);
  AddText(a.json(), "timestamp", ClockText(clock));
  a.word(name + "=" + std::to_string(state));
  a.word("at " + ClockText(clock));
  cJSON *data = cJSON_AddArrayToObject(a.json(), "data");
  const int n = rec.kind == SOE_KIND_ACTION ? Clamp(rec.extCount, SOE_EXT_MAX) : 0;
  for (int i = 0; i < n; ++i) {
    const TSoeExtData &x = rec.ext[i];
    const std::string xname = Field(x.name), xval = Field(x.val);
    cJSON *o = cJSON_CreateObject();
    AddText(o, "name", xname);
    AddText(o, "value", xval);
    cJSON_AddItemToArray(data, o);
    a.word(xname + "=" + xval);
  }
  a.emit();
}

std::vector<Filter> ParseFilters(const std::vector<std::string> &words) {
  std::vector<Filter> filters;
  for (const std::string &w : words) {
    const size_t slash = w.find('/');
    const std::string kind = w.substr(0, slash);
    Filter f{kKinds, slash == std::string::npos ? std::string() : w.substr(slash + 1)};
    for (int k = 0; k < kKinds; ++k)
      if (kind == kKindNames[k]) f.kind = static_cast<Kind>(k);
    if (f.kind == kKinds || (slash != std::string::npos && f.dev.empty()))
      throw UsageError{"unknown FILTER '" + w +
                       "' (KIND or KIND/DEV; KIND: parameter, read, write, control, report, soe)"};
    filters.push_back(f);
  }
  if (filters.empty())
    for (int k = 0; k < kKinds; ++k) filters.push_back({static_cast<Kind>(k), std::string()});
  return filters;
}

}  // namespace

void RunWatch(Session &s, Args &a) {
  g_watch.filters = ParseFilters(a.rest());
  g_watch.out = &s.out();

  // Blocked before any library thread starts, so that every thread inherits
  // the mask and the signals are taken here only.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  DBC_SetParamNotifyFunPtr(OnParamChanged);
  DBC_SetParamReadNotifyFunPtr(OnParamRead);
  DBC_SetParamWriteNotifyFunPtr(OnParamWrite);
  DBC_SetDevCtrlNotifyFunPtr(OnDevCtrl);
  int reader = -1;
  if (Watching(kSoe)) {
    if (!RDB_SOE_Init(1)) throw Failure{kExitRefused, "watch: the SOE queues did not start"};
    reader = RTDB_SOE_OpenDatabase("ttuctl");
    if (reader == SOE_READER_NONE) throw Failure{kExitRefused, "watch: no SOE reader free"};
  }
  s.dataCenter();
  if (Watching(kReport)) {
    MQTT_AddOnEventCb(OnEvent);
    s.framework();
    // Behind the two trans-mode levels too, when they are used.
    if (MQTT_AddSubscribe("+/Broadcast/JSON/report/notification/#", 0) != 0)
      throw Failure{kExitUnreachable, "watch: cannot subscribe to the change reports"};
  }

  std::string kinds;
  for (int k = 0; k < kKinds; ++k)
    if (Watching(static_cast<Kind>(k))) kinds += (kinds.empty() ? "" : ", ") + std::string(kKindNames[k]);
  fprintf(stderr, "ttuctl: watching %s (SIGINT or SIGTERM stops)\n", kinds.c_str());
  fflush(stderr);

  const timespec step{0, 20 * 1000 * 1000};
  for (;;) {
    TSoe rec;
    while (reader >= 0 && RTDB_SOE_GetNextSoeItem(reader, SOE_QUEUE_ALL, &rec) == 1) OnSoe(rec);
    siginfo_t info;
    const int sig = sigtimedwait(&stop, &info, &step);
    if (sig == SIGINT || sig == SIGTERM) break;
  }
  DBC_SetParamNotifyFunPtr(nullptr);
  DBC_SetParamReadNotifyFunPtr(nullptr);
  DBC_SetParamWriteNotifyFunPtr(nullptr);
  DBC_SetDevCtrlNotifyFunPtr(nullptr);
  // The event callback stays registered; it prints nothing from here on.
  std::lock_guard<std::mutex> g(g_watch.mu);
  g_watch.stopped = true;
}

}  // namespace ttuctl
