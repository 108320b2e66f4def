// Data-center services: SOE records (stored from an app's record or from a
// queued record, queried by devices, events, occurrence number or the last
// N) and history records (stored by frozen reports, queried by time range,
// order number or the last N).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "datacenter.h"
#include "datacenter_history.h"
#include "live.h"

namespace ttusim {
namespace hist {

namespace {

// Next sequence number per store namespace, resumed from the store (--db).
std::string NextKey(Store &store, const std::string &ns) {
  // The counters live for the whole process and are shared by every caller. One lock covers both
  // the first read from the store and the increment, so two concurrent saves cannot seed the same
  // namespace twice or draw the same number.
  static std::mutex mu;
  static std::map<std::string, unsigned long long> next;
  std::lock_guard<std::mutex> g(mu);
  auto it = next.find(ns);
  if (it == next.end()) {
    auto rows = store.list(ns);
    // Takes the last listed row as the highest key, so numbering depends on the store listing rows
    // in key order. If the last key is "000000000041", the next one handed out is 42; an empty
    // namespace starts at 1. Base 10 is explicit so that the leading zeros are not read as an
    // octal prefix.
    unsigned long long n = rows.empty() ? 0 : strtoull(rows.back().first.c_str(), nullptr, 10);
    it = next.emplace(ns, n + 1).first;
  }
  char key[24];
  // Zero padding makes text order equal numeric order: "000000000009" sorts before "000000000010",
  // where plain "9" would sort after "10". The last-N and order-number queries rely on this.
  snprintf(key, sizeof key, "%012llu", it->second++);
  return key;
}

bool Save(Store &store, const std::string &ns, const cJSON *value) {
  char *text = cJSON_PrintUnformatted(value);
  // A number is drawn only once the value has been printed. If the put then fails, that number is
  // not reused, so keys may have gaps but do not repeat.
  const bool ok = text && store.put(ns, NextKey(store, ns), text);
  cJSON_free(text);
  return ok;
}

void CopyText(cJSON *to, const cJSON *from, const char *name) {
  // The member is added whether or not the source has it, so stored records keep a fixed set of
  // members for the queries to read.
  cJSON_AddStringToObject(to, name, Str(from, name).c_str());
}

// {"name", "val"[, "timestamp"]} entries of an array of objects.
cJSON *Values(const cJSON *array, bool withTime) {
  // A null array gives an empty array, not null, so the result can be attached directly; the
  // caller takes ownership of it.
  cJSON *out = cJSON_CreateArray();
  for (const cJSON *v = array ? array->child : nullptr; v; v = v->next) {
    if (!cJSON_IsObject(v)) continue;
    cJSON *e = cJSON_CreateObject();
    CopyText(e, v, "name");
    CopyText(e, v, "val");
    if (withTime) CopyText(e, v, "timestamp");
    cJSON_AddItemToArray(out, e);
  }
  return out;
}

}  // namespace

// Storing and querying must both build the name here. Each device gets its own namespace and
// therefore its own number sequence.
std::string HistoryNamespace(std::string_view dev) { return "history/" + std::string(dev); }

bool StoreFrozenReport(Context &ctx, std::string_view dev, const cJSON *report) {
  const cJSON *records = Array(report, "body");
  // A missing "body" array or an empty device name fails the report, while an empty array counts
  // as success with nothing stored.
  if (!records || dev.empty()) return false;
  const std::string ns = HistoryNamespace(dev);
  for (const cJSON *r = records->child; r; r = r->next) {
    if (!cJSON_IsObject(r)) continue;
    Json rec(cJSON_CreateObject());
    // "frozentype" stands once on the report but is copied into each record, because QueryHistory
    // filters record by record.
    CopyText(rec.get(), report, "frozentype");
    for (const char *m : {"timestamp", "timestartgather", "timeendgather", "additionalcheck"})
      CopyText(rec.get(), r, m);
    cJSON_AddItemToObject(rec.get(), "body", Values(Array(r, "body"), false));
    // Stops at the first failed write; records saved earlier in the loop stay in the store even
    // though the report is answered as failed.
    if (!Save(ctx.store, ns, rec.get())) return false;
  }
  return true;
}

}  // namespace hist

namespace {

constexpr const char *kSoe = hist::kSoeNamespace;  // sequence number -> stored SOE record

std::vector<std::string> Texts(const cJSON *array) {
  std::vector<std::string> out;
  for (const cJSON *v = array ? array->child : nullptr; v; v = v->next)
    if (cJSON_IsString(v)) out.emplace_back(v->valuestring);
  return out;
}

bool Contains(const std::vector<std::string> &list, const std::string &s) {
  for (const std::string &x : list)
    if (x == s) return true;
  return false;
}

// Keeps the order of the store's listing, which callers treat as oldest first, and skips rows that
// do not parse.
std::vector<Json> LoadAll(Store &store, const std::string &ns) {
  std::vector<Json> out;
  for (const auto &[key, text] : store.list(ns))
    if (cJSON *j = cJSON_ParseWithLength(text.data(), text.size())) out.emplace_back(j);
  return out;
}

// One element of a store request as the record kept: the extra values come
// from "data" (app records) or from "extdata" (queued records).
cJSON *SoeRecord(const cJSON *e, const cJSON *root) {
  cJSON *rec = cJSON_CreateObject();
  for (const char *m : {"model", "dev", "DevType", "event", "status", "timestamp", "endtimestamp",
                        "occurnum", "occursource"})
    cJSON_AddStringToObject(rec, m, Str(e, m).c_str());
  // These two come from the request root, so every record of a queued array carries the same
  // values.
  cJSON_AddStringToObject(rec, "ppeDataType", Str(root, "ppeDataType").c_str());
  cJSON_AddStringToObject(rec, "SourType", Str(root, "SourType").c_str());
  const cJSON *data = Array(e, "data");
  // "extdata" is consulted only when "data" is not an array; an empty "data" array still wins and
  // leaves the record without values.
  if (!data) data = Array(e, "extdata");
  cJSON *values = cJSON_AddArrayToObject(rec, "data");
  for (const cJSON *v = data ? data->child : nullptr; v; v = v->next) {
    if (!cJSON_IsObject(v)) continue;
    cJSON *x = cJSON_CreateObject();
    for (const char *m : {"name", "val", "timestamp"}) cJSON_AddStringToObject(x, m, Str(v, m).c_str());
    cJSON_AddItemToArray(values, x);
  }
  cJSON_AddStringToObject(rec, "extdata", Str(e, "extdata").c_str());
  return rec;
}

// APP/dataCenter/JSON/set/request/SOE: "body" is one record (an app's) or an
// array of records (queued ones); each record with a "dev" is kept.
bool StoreSoe(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  // Borrowed pointers into the request tree, valid only while the request is being handled.
  std::vector<const cJSON *> elements;
  if (cJSON_IsObject(body)) elements.push_back(body);
  for (const cJSON *e = cJSON_IsArray(body) ? body->child : nullptr; e; e = e->next)
    if (cJSON_IsObject(e)) elements.push_back(e);
  // One stored record is enough for "OK": of three elements with one lacking "dev", two are kept
  // and the answer is "OK". "FAIL" means that none was kept.
  int stored = 0;
  for (const cJSON *e : elements) {
    if (Str(e, "dev").empty()) continue;
    Json rec(SoeRecord(e, req.root));
    if (!hist::Save(ctx.store, kSoe, rec.get())) continue;
    ++stored;
    // Posted only after the save succeeded, so the live page does not show a record the store
    // refused.
    Live().post("soe", rec.get());
  }
  cJSON_AddStringToObject(answer, "status", stored > 0 ? "OK" : "FAIL");
  return true;
}

// APP/dataCenter/JSON/get/request/SOE: by devices ("totaldev"), by events
// ("totalevent", names under "dev"), by occurrence number ("occurnum") or
// the last N ("upperN"); always within start_time..end_time and the model.
bool QuerySoe(Context &ctx, const Request &req, cJSON *answer) {
  // Added before any check, so a malformed request is still answered with an empty "body" array.
  cJSON *out = cJSON_AddArrayToObject(answer, "body");
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  if (!cJSON_IsObject(body)) return true;
  const std::string start = Str(req.root, "start_time"), end = Str(req.root, "end_time");
  const std::string model = Str(body, "model");
  const std::vector<std::string> names = Texts(Array(body, "dev"));
  const bool byDevs = cJSON_GetObjectItemCaseSensitive(body, "totaldev") != nullptr;
  const bool byEvents = cJSON_GetObjectItemCaseSensitive(body, "totalevent") != nullptr;
  // "totaldev" takes precedence when both members are present. Any value other than "1" restricts
  // the hits to the listed names, so an empty list then matches nothing.
  const bool all = Str(body, byDevs ? "totaldev" : "totalevent") == "1";
  const bool lastN = cJSON_GetObjectItemCaseSensitive(body, "upperN") != nullptr;
  // In the two list modes "dev" holds the array of names, so the single-device filter is left
  // empty.
  const std::string dev = byDevs || byEvents ? std::string() : Str(body, "dev");
  const std::string event = Str(body, "event");
  const std::string occur = Str(body, "occurnum");

  std::vector<const cJSON *> hits;
  // Owns the parsed trees that hits points into, so it must outlive the answer loop below.
  std::vector<Json> records = LoadAll(ctx.store, kSoe);
  for (const Json &r : records) {
    const cJSON *rec = r.get();
    if (!model.empty() && Str(rec, "model") != model) continue;
    if (!hist::InRange(Str(rec, "timestamp"), start, end)) continue;
    if (byDevs || byEvents) {
      if (!all && !Contains(names, Str(rec, byDevs ? "dev" : "event"))) continue;
    } else {
      if (!dev.empty() && Str(rec, "dev") != dev) continue;
      if (!event.empty() && Str(rec, "event") != event) continue;
      // Outside last-N mode the occurrence number is compared even when the request omits it,
      // unlike the device and event filters, which are skipped when empty.
      if (!lastN && Str(rec, "occurnum") != occur) continue;
    }
    hits.push_back(rec);
  }
  size_t first = 0;
  if (lastN) {
    // Trimming follows the filters, so N counts matching records: with 5 hits and "upperN" "2",
    // first is 3 and the two newest remain, still oldest first.
    const size_t n = strtoul(Str(body, "upperN").c_str(), nullptr, 10);
    first = hits.size() > n ? hits.size() - n : 0;
  }
  for (size_t i = first; i < hits.size(); ++i) {
    const cJSON *rec = hits[i];
    cJSON *e = cJSON_CreateObject();
    for (const char *m : {"model", "dev", "event", "status", "timestamp", "endtimestamp",
                          "occurnum", "occursource"})
      cJSON_AddStringToObject(e, m, Str(rec, m).c_str());
    // Copied because the stored tree is freed with records when the function returns.
    cJSON_AddItemToObject(e, "data", cJSON_Duplicate(cJSON_GetObjectItem(rec, "data"), 1));
    cJSON_AddItemToArray(out, e);
  }
  return true;
}

// APP/dataCenter/JSON/get/request/history: the device's frozen records of
// the frozen type (any when empty), by time range (history 1), order number
// counted from 1 = oldest ("orderNo") or the last N ("upperN"); values of
// the named points only, when names are given.
bool QueryHistory(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *root = req.root;
  const bool byOrder = cJSON_GetObjectItemCaseSensitive(root, "orderNo") != nullptr;
  const bool lastN = cJSON_GetObjectItemCaseSensitive(root, "upperN") != nullptr;
  const cJSON *inner = cJSON_GetObjectItemCaseSensitive(root, "body");
  // The request has two shapes: with "orderNo" or "upperN" the device is at the root and "body"
  // lists the names; for a time range both are nested inside "body".
  const std::string dev = byOrder || lastN ? Str(root, "dev") : Str(inner, "dev");
  const std::vector<std::string> names =
      Texts(byOrder || lastN ? Array(root, "body") : Array(inner, "body"));
  const std::string type = Str(root, "frozentype");
  const std::string start = Str(root, "start_time"), end = Str(root, "end_time");

  std::vector<Json> records = LoadAll(ctx.store, hist::HistoryNamespace(dev));
  std::vector<const cJSON *> hits;
  for (const Json &r : records)
    if (type.empty() || Str(r.get(), "frozentype") == type) hits.push_back(r.get());
  size_t first = 0, last = hits.size();
  if (byOrder) {
    const size_t n = strtoul(Str(root, "orderNo").c_str(), nullptr, 10);
    // Positions count after the type filter. With 3 hits, "orderNo" "3" gives first 2 and last 3,
    // one record; "0" or "4" gives first 3 and last 3, an empty answer.
    first = n >= 1 && n <= hits.size() ? n - 1 : hits.size();
    last = first < hits.size() ? first + 1 : first;
  } else if (lastN) {
    const size_t n = strtoul(Str(root, "upperN").c_str(), nullptr, 10);
    first = hits.size() > n ? hits.size() - n : 0;
  }
  cJSON *body = cJSON_AddObjectToObject(answer, "body");
  cJSON_AddStringToObject(body, "dev", dev.c_str());
  cJSON *out = cJSON_AddArrayToObject(body, "body");
  for (size_t i = first; i < last; ++i) {
    const cJSON *rec = hits[i];
    // The time range applies only when neither "orderNo" nor "upperN" is given.
    if (!byOrder && !lastN && !hist::InRange(Str(rec, "timestamp"), start, end)) continue;
    cJSON *e = cJSON_CreateObject();
    for (const char *m : {"timestamp", "timestartgather", "timeendgather", "additionalcheck"})
      cJSON_AddStringToObject(e, m, Str(rec, m).c_str());
    cJSON *values = cJSON_AddArrayToObject(e, "body");
    const cJSON *stored = Array(rec, "body");
    for (const cJSON *v = stored ? stored->child : nullptr; v; v = v->next)
      if (names.empty() || Contains(names, Str(v, "name")))
        cJSON_AddItemToArray(values, cJSON_Duplicate(v, 1));
    // A record is answered even if none of the named points occurs in it, with an empty "body".
    cJSON_AddItemToArray(out, e);
  }
  return true;
}

// Storing and querying share the request word "SOE"; only the operation tells them apart.
constexpr Service kSoeServices[] = {
    // name       op     request    resp.op  response   handler
    {"setSOE", "set", "SOE", "set", "SOE", StoreSoe},
    {"getSOE", "get", "SOE", "get", "SOE", QuerySoe},
    {"history", "get", "history", "get", "history", QueryHistory},
};

}  // namespace

ServiceTable DcSoeServices() { return TableOf(kSoeServices); }

// {"total": N, "records": [the last "limit" (default 50, at most 1000), newest first]}.
void DcSoeView(Context &ctx, const ViewQuery &query, cJSON *out) {
  const auto rows = ctx.store.list(kSoe);
  const size_t limit = static_cast<size_t>(query.number("limit", 50, 0, 1000));
  // Counts all stored rows, whatever the limit: with 70 rows and the default limit, "total" is 70
  // and "records" holds 50.
  cJSON_AddNumberToObject(out, "total", static_cast<double>(rows.size()));
  cJSON *records = cJSON_AddArrayToObject(out, "records");
  size_t n = 0;
  // Walks backwards from the highest key. Rows that fail to parse do not use up the limit, and a
  // limit of 0 yields the total alone with an empty list.
  for (auto it = rows.rbegin(); it != rows.rend() && n < limit; ++it) {
    if (cJSON *rec = cJSON_ParseWithLength(it->second.data(), it->second.size())) {
      cJSON_AddItemToArray(records, rec);
      ++n;
    }
  }
}

}  // namespace ttusim
