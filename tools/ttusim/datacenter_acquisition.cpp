// Data-center services: acquisition files, tasks, the three kinds of
// schemes and status arrays, kept whole as sent and read back by the
// requests' selectors (number ranges, ports, addresses); the event-report
// subscription; and transparent frames, forwarded to the simulated meters.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datacenter.h"
#include "datacenter_history.h"
#include "datacenter_state.h"
#include "meter.h"

namespace ttusim {

namespace {

using dc::Status;

// A whole decimal number, for ordering and ranges.
bool Number(const char *s, long long *out) {
  if (!s || !*s) return false;
  char *end = nullptr;
  *out = strtoll(s, &end, 10);
  return *end == '\0';
}

// Numbers by value, before other texts; other texts by their characters.
int Compare(const char *a, const char *b) {
  long long x, y;
  const bool nx = Number(a, &x), ny = Number(b, &y);
  if (nx && ny) return x < y ? -1 : x > y ? 1 : 0;
  if (nx != ny) return nx ? -1 : 1;
  return strcmp(a, b);
}

// What a kind of object is kept by: its store namespace and key member.
struct Collection {
  const char *ns;
  const char *key;
};

constexpr Collection kFiles{hist::kAcqFileNamespace, "CfgSN"};
constexpr Collection kTasks{"acqTask", "TaskID"};
constexpr Collection kComSchemes{"comAcqSch", "SchNo"};
constexpr Collection kEvtSchemes{"evtAcqSch", "SchNo"};
constexpr Collection kTransSchemes{"transAcqSch", "SchNo"};
constexpr Collection kStatus{"statusArray", nullptr};  // keyed by its four identity members
constexpr const char *kEventSubs = "evtRptSub";        // app -> {"body": [event names]}

// One selector a request element may carry: a range (from, to) over a
// member of the kept objects, or (to null) a value that member must equal.
struct Selector {
  const char *from;
  const char *to;
  const char *member;
};

constexpr Selector kFileGet[] = {{"StartCfgSN", "EndCfgSN", "CfgSN"},
                                 {"Port", nullptr, "Port"},
                                 {"AcqAddr", nullptr, "AcqAddr"}};
constexpr Selector kFileDel[] = {{"StartCfgSN", "EndCfgSN", "CfgSN"}, {"Port", nullptr, "Port"}};
constexpr Selector kTaskSel[] = {{"StartCfgSN", "EndCfgSN", "TaskID"}};
constexpr Selector kComSel[] = {{"StartSchNo", "EndSchNo", "SchNo"}};
constexpr Selector kAcqSchSel[] = {{"StartAcqSchNo", "EndAcqSchNo", "SchNo"}};
constexpr Selector kStatusSel[] = {{"mailAddr", nullptr, "mailAddr"},
                                   {"taskId", nullptr, "taskId"},
                                   {"orderNo", nullptr, "orderNo"}};

struct SelectorSet {
  const Selector *rows;
  size_t count;
};

template <size_t N>
constexpr SelectorSet Of(const Selector (&rows)[N]) {
  return {rows, N};
}

// True when element names a selector of the set and obj satisfies it; a
// malformed element (no selector of the set) sets *bad.
bool Selects(SelectorSet set, const cJSON *element, const cJSON *obj, bool *bad) {
  for (size_t i = 0; i < set.count; ++i) {
    const Selector &s = set.rows[i];
    const char *from = Text(element, s.from);
    const char *to = s.to ? Text(element, s.to) : nullptr;
    if (!from || (s.to && !to)) continue;
    const char *v = Text(obj, s.member);
    if (!v) return false;
    return s.to ? Compare(from, v) <= 0 && Compare(v, to) <= 0 : strcmp(from, v) == 0;
  }
  *bad = true;
  return false;
}

std::string StatusKey(const cJSON *o) {
  std::string k;
  for (const char *m : {"mailAddr", "port", "taskId", "orderNo"}) {
    const char *v = Text(o, m);
    k += v ? v : "";
    k += '\x1f';
  }
  return k;
}

struct Kept {
  std::string key;
  Json obj;
};

// Every kept object of a collection, ordered by its key member.
std::vector<Kept> All(Context &ctx, const Collection &c) {
  std::vector<Kept> v;
  for (auto &kv : ctx.store.list(c.ns)) {
    Json o(cJSON_ParseWithLength(kv.second.data(), kv.second.size()));
    if (cJSON_IsObject(o.get())) v.push_back({kv.first, std::move(o)});
  }
  if (c.key) {
    std::sort(v.begin(), v.end(), [&](const Kept &a, const Kept &b) {
      return Compare(Text(a.obj.get(), c.key), Text(b.obj.get(), c.key)) < 0;
    });
  }
  return v;
}

// The kept objects that some element of the request's "body" selects; *bad
// when the body is not a non-empty array of selector objects.
std::vector<Kept> Selected(Context &ctx, const Collection &c, SelectorSet set, const Request &req,
                           bool *bad) {
  const cJSON *body = Array(req.root, "body");
  *bad = !body || !body->child;
  std::vector<Kept> out;
  if (*bad) return out;
  for (Kept &k : All(ctx, c)) {
    bool hit = false;
    for (const cJSON *e = body->child; e; e = e->next) {
      if (!cJSON_IsObject(e))
        *bad = true;
      else if (Selects(set, e, k.obj.get(), bad))
        hit = true;
    }
    if (hit) out.push_back(std::move(k));
  }
  return out;
}

// Set: a non-empty "body" of objects, each with a non-empty key member, is
// kept object by object (replacing objects of the same key).
template <const Collection &C>
bool SetObjects(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  bool ok = body && body->child;
  for (const cJSON *e = ok ? body->child : nullptr; ok && e; e = e->next) {
    const char *key = cJSON_IsObject(e) ? Text(e, C.key) : nullptr;
    ok = key && *key;
  }
  for (const cJSON *e = ok ? body->child : nullptr; e; e = e->next) {
    char *text = cJSON_PrintUnformatted(e);
    ok = text && ctx.store.put(C.ns, Text(e, C.key), text) && ok;
    cJSON_free(text);
  }
  if (!ok) ctx.log.info("%s set refused: no \"body\" of objects with \"%s\"", C.ns, C.key);
  return Status(answer, ok);
}

// Get: "body": the selected objects as kept.
template <const Collection &C, const SelectorSet &S>
bool GetObjects(Context &ctx, const Request &req, cJSON *answer) {
  bool bad = false;
  std::vector<Kept> found = Selected(ctx, C, S, req, &bad);
  if (bad) ctx.log.info("%s query: malformed selectors", C.ns);
  cJSON *body = cJSON_AddArrayToObject(answer, "body");
  for (Kept &k : found) cJSON_AddItemToArray(body, k.obj.release());
  return true;
}

// Delete: refused when the selectors are malformed or select nothing.
template <const Collection &C, const SelectorSet &S>
bool DeleteObjects(Context &ctx, const Request &req, cJSON *answer) {
  bool bad = false;
  std::vector<Kept> found = Selected(ctx, C, S, req, &bad);
  bool ok = !bad && !found.empty();
  if (ok)
    for (const Kept &k : found) ok = ctx.store.erase(C.ns, k.key) && ok;
  return Status(answer, ok);
}

// The status members at the top level; kept by mail address, port, task
// id and order number.
bool SetStatus(Context &ctx, const Request &req, cJSON *answer) {
  Json kept(cJSON_CreateObject());
  bool ok = true;
  for (const char *m : {"mailAddr", "port", "taskId", "orderNo", "body"}) {
    const char *v = Text(req.root, m);
    ok = ok && v;
    cJSON_AddStringToObject(kept.get(), m, v ? v : "");
  }
  ok = ok && *Text(req.root, "mailAddr");
  if (ok) {
    char *text = cJSON_PrintUnformatted(kept.get());
    ok = text && ctx.store.put(kStatus.ns, StatusKey(kept.get()), text);
    cJSON_free(text);
  }
  return Status(answer, ok);
}

// "body": the event names to report to the app (replacing its earlier list).
bool SubscribeEvents(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  bool ok = body != nullptr;
  for (const cJSON *e = body ? body->child : nullptr; ok && e; e = e->next) ok = cJSON_IsString(e);
  if (ok) {
    Json kept(cJSON_CreateObject());
    cJSON_AddItemToObject(kept.get(), "body", cJSON_Duplicate(body, 1));
    char *text = cJSON_PrintUnformatted(kept.get());
    ok = text && ctx.store.put(kEventSubs, std::string(req.app), text);
    cJSON_free(text);
  }
  return Status(answer, ok);
}

// Each frame goes to the meter at its "DestAddr"; "body" carries one answer
// frame per frame sent, from that address.
bool TransferFrames(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  bool ok = body && body->child;
  for (const cJSON *e = ok ? body->child : nullptr; ok && e; e = e->next)
    ok = Text(e, "DestAddr") && Text(e, "TransData");
  if (!ok) {
    ctx.log.info("frame transfer refused: no \"body\" of frames with \"DestAddr\", \"TransData\"");
    return Status(answer, false);
  }
  Status(answer, true);
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  for (const cJSON *e = body->child; e; e = e->next) {
    const char *addr = Text(e, "DestAddr");
    const std::string frame = SimMeters().exchange(addr, Text(e, "TransData"));
    ctx.log.info("METER %s: got %s, answers %s", addr, Text(e, "TransData"), frame.c_str());
    cJSON *rx = cJSON_CreateObject();
    cJSON_AddStringToObject(rx, "SrcAddr", addr);
    cJSON_AddStringToObject(rx, "TransData", frame.c_str());
    cJSON_AddItemToArray(out, rx);
  }
  return true;
}

constexpr SelectorSet kFileGetSet = Of(kFileGet);
constexpr SelectorSet kFileDelSet = Of(kFileDel);
constexpr SelectorSet kTaskSet = Of(kTaskSel);
constexpr SelectorSet kComSet = Of(kComSel);
constexpr SelectorSet kAcqSchSet = Of(kAcqSchSel);
constexpr SelectorSet kStatusSet = Of(kStatusSel);

// Answer words are those the client's handler table listens on.
constexpr Service kRows[] = {
    // name, request operator and words, answer operator and words, handler
    {"TransTxFrm", "action", "AcqMgtApp/TransTxFrm", "action", "TransRxFrm", TransferFrames},
    {"setAcqFiles", "set", "AcqFiles", "set", "AcqFiles", SetObjects<kFiles>},
    {"getAcqFiles", "get", "AcqFiles", "get", "AcqFiles", GetObjects<kFiles, kFileGetSet>},
    {"DelAcqFiles", "action", "DelAcqFiles", "action", "DelAcqFiles",
     DeleteObjects<kFiles, kFileDelSet>},
    {"setAcqTasks", "set", "AcqTasks", "set", "AcqTasks", SetObjects<kTasks>},
    {"getAcqTasks", "get", "AcqTasks", "get", "AcqTasks", GetObjects<kTasks, kTaskSet>},
    {"DelAcqTasks", "action", "DelAcqTasks", "action", "DelAcqTasks",
     DeleteObjects<kTasks, kTaskSet>},
    {"setComAcqSchs", "set", "ComAcqSchs", "set", "ComAcqSchs", SetObjects<kComSchemes>},
    {"getComAcqSchs", "get", "ComAcqSchs", "get", "ComAcqSchs", GetObjects<kComSchemes, kComSet>},
    {"DelComAcqSchs", "action", "DelComAcqSchs", "action", "DelComAcqSchs",
     DeleteObjects<kComSchemes, kComSet>},
    {"setEvtAcqSchs", "set", "EvtAcqSchs", "set", "EvtAcqSchs", SetObjects<kEvtSchemes>},
    {"getEvtAcqSchs", "get", "EvtAcqSchs", "get", "EvtAcqSchs",
     GetObjects<kEvtSchemes, kAcqSchSet>},
    {"DelEvtAcqSchs", "action", "DelEvtAcqSchs", "action", "DelEvtAcqSchs",
     DeleteObjects<kEvtSchemes, kAcqSchSet>},
    {"setTransAcqSchs", "set", "TransAcqSchs", "set", "TransAcqSchs", SetObjects<kTransSchemes>},
    {"getTransAcqSchs", "get", "TransAcqSchs", "get", "TransAcqSchs",
     GetObjects<kTransSchemes, kAcqSchSet>},
    {"DelTransAcqSchs", "action", "DelTransAcqSchs", "action", "DelTransAcqSchs",
     DeleteObjects<kTransSchemes, kAcqSchSet>},
    {"setStatusArray", "set", "statusArray", "set", "statusArray", SetStatus},
    {"getStatusArray", "get", "statusArray", "get", "statusArray", GetObjects<kStatus, kStatusSet>},
    {"SubEvtRpt", "action", "SubEvtRpt", "action", "SubEvtRpt", SubscribeEvents},
};

}  // namespace

ServiceTable DcAcquisitionServices() { return TableOf(kRows); }

}  // namespace ttusim
