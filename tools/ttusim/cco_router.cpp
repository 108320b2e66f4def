// The carrier router (ccoRouter): a simulated carrier network of meters.
// Requests APP/ccoRouter/JSON/OP/request/WORD are answered on
// ccoRouter/APP/JSON/OP/response/WORD with "status" 0 (or a number and a
// "reason" when refused); the information queries are followed by a report
// on ccoRouter/APP/JSON/report/notification/WORD, list reports one page per
// request. Frames go to the simulated meters (meter.h) as upper-case hex.
// The network, the acquisition files and the settings live in the store.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "canonical_module.h"
#include "codec.h"
#include "control.h"
#include "datacenter_state.h"
#include "meter.h"

namespace ttusim {

namespace {


constexpr const char *kApp = "ccoRouter";
// Store namespaces.
constexpr const char *kNodes = "ccoRouter/nodes";     // address -> node
constexpr const char *kFiles = "ccoRouter/acqFiles";  // address -> {"proType", "macAddr"}
// Most values are numbers, read with Setting() and written with PutSetting(); "masterNode" and
// "lastReceived" hold text and are loaded and saved directly.
constexpr const char *kSettings = "ccoRouter/settings";  // name -> {"value": V}

constexpr int kDefaultMeters = 8;
// moduleInfo reports this limit as supportMaxSlaveNum, and the refusal text in command() spells
// the number out, so a new limit has to be put there too.
constexpr int kMaxMeters = 2040;
constexpr int kFirstLevel = 16;  // nodes under the master
constexpr int kFanOut = 8;       // children of a proxy node
constexpr const char *kRouterMeter = "router";  // answers frames that name no meter

// ---- The network ------------------------------------------------------------

struct Node {
  // The store key of the node: twelve digits, in lower case.
  std::string addr;
  int index = 0;
  int tei = 0, proxyTei = 1, level = 1, role = 1, proType = 2, devType = 1, phase = 1;
};

// Index 0 becomes "000000000001". The fixed width makes the order of the addresses the order of
// the indexes, and decimal digits pass through Lower() unchanged, so FindNode() meets the same
// key.
std::string Address(int index) {
  char a[16];
  snprintf(a, sizeof a, "%012d", index + 1);
  return a;
}

// A null obj, a missing member and a member that is no number all give the fallback, because the
// cJSON lookups accept null. Callers can therefore pass the result of a failed parse.
int Int(const cJSON *obj, const char *name, int fallback = 0) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsNumber(v) ? v->valueint : fallback;
}

// A null text is refused here, so callers that have passed this check may hand the pointer on to
// Lower(), which needs a real string.
bool IsHexAddress(const char *text) {
  if (!text || std::char_traits<char>::length(text) != 12) return false;
  for (const char *p = text; *p; ++p)
    if (!isxdigit(static_cast<unsigned char>(*p))) return false;
  return true;
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the step through unsigned char.
  for (char &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// The first kFirstLevel nodes hang from the master (TEI 1); every later node
// from a node of the level above, kFanOut to a proxy, in order.
void MakeNetwork(Store &store, int meters) {
  // The old nodes go first; otherwise a smaller network would keep the higher addresses of the
  // larger one before it.
  for (auto &kv : store.list(kNodes)) store.erase(kNodes, kv.first);
  std::vector<int> level(static_cast<size_t>(meters), 1);
  for (int i = 0; i < meters; ++i) {
    // Nodes 0 to 15 have no parent here. Nodes 16 to 23 get parent 0, 24 to 31 parent 1, and so
    // on. A parent's index is always below i, so its level is already final when it is read on the
    // next line.
    const int parent = i < kFirstLevel ? -1 : (i - kFirstLevel) / kFanOut;
    if (parent >= 0) level[i] = level[parent] + 1;
    Json node(cJSON_CreateObject());
    cJSON_AddNumberToObject(node.get(), "index", i);
    // TEI 1 belongs to the master, so index i takes TEI i + 2. The parent's TEI below follows the
    // same rule, and a node without a parent names 1.
    cJSON_AddNumberToObject(node.get(), "tei", i + 2);
    cJSON_AddNumberToObject(node.get(), "proxyTei", parent >= 0 ? parent + 2 : 1);
    cJSON_AddNumberToObject(node.get(), "level", level[i]);
    // Node i is a proxy (role 2) exactly when its first child, index 16 + 8 * i, exists. With 20
    // meters node 0 has children 16 to 19 and gets 2; node 1 would start at 24 and gets 1.
    cJSON_AddNumberToObject(node.get(), "role", kFirstLevel + kFanOut * i < meters ? 2 : 1);
    cJSON_AddNumberToObject(node.get(), "proType", 2);
    cJSON_AddNumberToObject(node.get(), "devType", 1);
    cJSON_AddNumberToObject(node.get(), "phase", 1 + i % 3);
    Save(store, kNodes, Address(i), node.get());
  }
}

// Members that are absent from the stored node take the defaults here, and a null j yields a node
// made of defaults alone.
Node NodeOf(const std::string &addr, const cJSON *j) {
  Node n;
  n.addr = addr;
  n.index = Int(j, "index");
  n.tei = Int(j, "tei");
  n.proxyTei = Int(j, "proxyTei", 1);
  n.level = Int(j, "level", 1);
  n.role = Int(j, "role", 1);
  n.proType = Int(j, "proType", 2);
  n.devType = Int(j, "devType", 1);
  n.phase = Int(j, "phase", 1);
  return n;
}

std::vector<Node> Nodes(Store &store) {
  std::vector<Node> out;
  for (auto &kv : store.list(kNodes)) {
    Json j(cJSON_Parse(kv.second.c_str()));
    out.push_back(NodeOf(kv.first, j.get()));
  }
  // ListQuery() keeps its cursors as positions in this vector, so pages join up only because the
  // order is the same on each call.
  std::sort(out.begin(), out.end(), [](const Node &a, const Node &b) { return a.index < b.index; });
  return out;
}

// A null address counts as not found, so handlers pass a missing "acqAddr" straight in. The lookup
// is by lower-case key, and *out is written only on success.
bool FindNode(Store &store, const char *addr, Node *out) {
  if (!addr) return false;
  const std::string key = Lower(addr);
  Json j = Load(store, kNodes, key);
  if (!j) return false;
  *out = NodeOf(key, j.get());
  return true;
}

// The fallback serves both a setting that was never stored and one whose value is no number.
int Setting(Store &store, const char *name, int fallback) {
  Json j = Load(store, kSettings, name);
  return j ? Int(j.get(), "value", fallback) : fallback;
}

void PutSetting(Store &store, const char *name, int value) {
  Json j(cJSON_CreateObject());
  cJSON_AddNumberToObject(j.get(), "value", value);
  Save(store, kSettings, name, j.get());
}

// Twelve zeros stand in until setMasterNode has stored an address. The text belongs to j, so it is
// copied into the returned string before j is destroyed.
std::string MasterAddress(Store &store) {
  Json j = Load(store, kSettings, "masterNode");
  const char *a = j ? Text(j.get(), "value") : nullptr;
  return a ? a : "000000000000";
}

// ---- What control commands set ---------------------------------------------

struct Behaviour {
  // Guards all the members below. It is not recursive: code that holds it must not call
  // Remember(), Follow() or sendOffline(), which lock it themselves.
  std::mutex mu;
  int page = 64;        // elements of one list report; 0: all
  bool reports = true;  // send the reports that follow the answers
  int reportDelayMs = 0;
  // How many foreign networks multiNetInformation lists; the control command limits it to 64.
  int neighbours = 2;
  std::map<std::string, size_t> cursors;    // "[prefix]app/kind" -> next element
  std::set<std::pair<std::string, std::string>> apps;  // (prefix, app) heard from
};

// One object for the whole process, created on first use. Nothing in it goes to the store, so a
// restart brings back the defaults, whereas the network, the files and the settings are read from
// the store again.
Behaviour &State() {
  static Behaviour *b = new Behaviour;  // used by the receive thread until exit
  return *b;
}

void Remember(const Request &req) {
  Behaviour &b = State();
  std::lock_guard<std::mutex> g(b.mu);
  // The views in the request point into the topic text, so the set keeps copies of its own. An app
  // that is already known adds nothing.
  b.apps.emplace(std::string(req.prefix), std::string(req.app));
}

// ---- Answers and reports ----------------------------------------------------

bool Ok(cJSON *answer) {
  // Handlers return true for refusals too; what tells the two apart is the "status" in the answer.
  // Call either Ok() or Fail() once per answer, since cJSON appends a second "status" beside the
  // first.
  cJSON_AddNumberToObject(answer, "status", 0);
  return true;
}

// The codes in use are 5 for a missing or malformed member, 11 for a meter answer that is not
// hexadecimal, and 12 for an address outside the network.
bool Fail(cJSON *answer, int code, const char *reason) {
  cJSON_AddNumberToObject(answer, "status", code);
  cJSON_AddStringToObject(answer, "reason", reason);
  return true;
}

// The token is one of the router's own, such as "report-1", and not that of the request. The
// timestamp is the time of building, so a delayed report carries a time before its sending.
Json ReportPayload() {
  Json msg(cJSON_CreateObject());
  char ts[32];
  FormatTimestamp(ts);
  cJSON_AddStringToObject(msg.get(), "token", OwnToken("report").c_str());
  cJSON_AddStringToObject(msg.get(), "timestamp", ts);
  return msg;
}

void Publish(Context &ctx, const std::string &prefix, const std::string &app, const char *name,
             const cJSON *payload) {
  PublishFrom(ctx, kApp, prefix, app, "report", "notification", name, payload);
}

// Sends the report once the answer is out (after the configured delay), when
// reports are on.
void Follow(Context &ctx, const Request &req, const char *name, Json payload) {
  // The settings are copied under the lock and used after it is released. With reports off the
  // payload is freed on return and the request still gets its answer.
  Behaviour &b = State();
  int delay;
  {
    std::lock_guard<std::mutex> g(b.mu);
    if (!b.reports) return;
    delay = b.reportDelayMs;
  }
  // The inner lambda below copies this pointer out of the outer one, which the move-only Json
  // would not allow. The shared owner frees the payload when the last of the closures is gone.
  std::shared_ptr<cJSON> owned(payload.release(), ttu::wire::JsonDeleter());
  // A delayed report runs after the request is over, so prefix and app are copied out of the
  // topic. name is captured as a bare pointer and has to be a literal or otherwise live as long as
  // the program; ctx, held by reference, has to outlive the scheduled call.
  std::string prefix(req.prefix), app(req.app);
  req.after.push_back([&ctx, prefix, app, name, owned, delay] {
    if (delay <= 0) {
      Publish(ctx, prefix, app, name, owned.get());
      return;
    }
    ctx.sched.after(std::chrono::milliseconds(delay),
                    [&ctx, prefix, app, name, owned] { Publish(ctx, prefix, app, name, owned.get()); });
  });
}

using Element = cJSON *(*)(const Node &node, const Store &store);

// Like the other element functions, it returns a new object that the caller must own; ListQuery()
// hands it to the body array. A proxyTei of 1 points to the master, which is itself not an element
// of the list.
cJSON *TopoElement(const Node &n, const Store &) {
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "nodeAddr", n.addr.c_str());
  cJSON_AddNumberToObject(e, "tei", n.tei);
  cJSON_AddNumberToObject(e, "proxyTei", n.proxyTei);
  cJSON_AddNumberToObject(e, "nodeLevel", n.level);
  cJSON_AddNumberToObject(e, "nodeRole", n.role);
  return e;
}

cJSON *ChipElement(const Node &n, const Store &) {
  cJSON *e = cJSON_CreateObject();
  char chip[32];
  snprintf(chip, sizeof chip, "SIMCHIP%08d", n.index + 1);
  // Serial numbers count from 1, so the node with index 0 is nodeSN 1 with chip SIMCHIP00000001.
  cJSON_AddNumberToObject(e, "nodeSN", n.index + 1);
  cJSON_AddStringToObject(e, "nodeAddr", n.addr.c_str());
  cJSON_AddNumberToObject(e, "devType", n.devType);
  cJSON_AddStringToObject(e, "chipID", chip);
  cJSON_AddStringToObject(e, "chipSoftVer", "1.0.2");
  return e;
}

cJSON *LineElement(const Node &n, const Store &) {
  cJSON *e = cJSON_CreateObject();
  cJSON_AddNumberToObject(e, "nodeSN", n.index + 1);
  cJSON_AddStringToObject(e, "nodeAddr", n.addr.c_str());
  cJSON_AddNumberToObject(e, "nodeLineInfo", n.phase);
  return e;
}

cJSON *SlaveModeElement(const Node &n, const Store &) {
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "nodeAddr", n.addr.c_str());
  cJSON_AddNumberToObject(e, "devType", n.devType);
  cJSON_AddNumberToObject(e, "upgFlag", 0);
  cJSON_AddStringToObject(e, "vendorCode", "TS");
  // The length describes modeIDInfo below, which is the node's twelve-digit address; the two have
  // to change together.
  cJSON_AddNumberToObject(e, "modeIDLen", 12);
  cJSON_AddNumberToObject(e, "modeIDFormat", 1);
  cJSON_AddStringToObject(e, "modeIDInfo", n.addr.c_str());
  return e;
}

cJSON *VersionElement(const Node &n, const Store &) {
  cJSON *e = cJSON_CreateObject();
  cJSON_AddStringToObject(e, "nodeAddr", n.addr.c_str());
  cJSON_AddStringToObject(e, "softVer", "2.1");
  cJSON_AddStringToObject(e, "softDate", "2024-01-15");
  cJSON_AddStringToObject(e, "factory", "ttusim");
  cJSON_AddStringToObject(e, "chipCode", "SIM1");
  return e;
}

// The next page of a list report for this app: "startIndex" and the nodes
// from there; the page after the last node starts again at 0.
template <Element element>
bool ListQuery(Context &ctx, const Request &req, cJSON *answer, const char *name) {
  // The store is read before the lock is taken, so that the lock covers the cursor arithmetic
  // alone.
  const std::vector<Node> nodes = Nodes(ctx.store);
  size_t start, count;
  {
    Behaviour &b = State();
    std::lock_guard<std::mutex> g(b.mu);
    // Each combination of prefix, app and report name has its own cursor, so two apps, or two
    // kinds of list for one app, do not disturb each other's paging. A new key starts at 0.
    size_t &cursor = b.cursors[std::string(req.prefix) + std::string(req.app) + "/" + name];
    // A cursor at or past the end starts over, which also keeps the subtraction below from
    // wrapping around. An empty network gives start 0 and count 0, and the report goes out with an
    // empty body.
    start = cursor < nodes.size() ? cursor : 0;
    const size_t left = nodes.size() - start;
    count = b.page > 0 ? std::min(static_cast<size_t>(b.page), left) : left;
    // With 150 nodes and pages of 64 the starts are 0, 64 and 128 with 64, 64 and 22 elements,
    // then 0 again. A last page that ends exactly at the last node also resets to 0, so no empty
    // page follows it.
    cursor = start + count < nodes.size() ? start + count : 0;
  }
  Json msg = ReportPayload();
  cJSON_AddNumberToObject(msg.get(), "startIndex", static_cast<double>(start));
  cJSON *body = cJSON_AddArrayToObject(msg.get(), "body");
  for (size_t i = start; i < start + count; ++i)
    cJSON_AddItemToArray(body, element(nodes[i], ctx.store));
  // The cursor has moved by now, whether or not Follow() sends the page.
  Follow(ctx, req, name, std::move(msg));
  return Ok(answer);
}

bool NetTopo(Context &c, const Request &r, cJSON *a) {
  // The name is both the last level of the report's topic and part of the cursor key. It is a
  // literal, as Follow() requires.
  return ListQuery<TopoElement>(c, r, a, "netTopoInfo");
}
bool ChipInfo(Context &c, const Request &r, cJSON *a) {
  return ListQuery<ChipElement>(c, r, a, "chipInformation");
}
bool NodeLine(Context &c, const Request &r, cJSON *a) {
  return ListQuery<LineElement>(c, r, a, "nodeLineInformation");
}
bool SlaveMode(Context &c, const Request &r, cJSON *a) {
  return ListQuery<SlaveModeElement>(c, r, a, "slaveModeID");
}
bool NodeVersion(Context &c, const Request &r, cJSON *a) {
  return ListQuery<VersionElement>(c, r, a, "nodeversion");
}

bool MultiNet(Context &ctx, const Request &req, cJSON *answer) {
  int neighbours;
  {
    // Only the number is taken under the lock; Follow() locks the same mutex further down.
    std::lock_guard<std::mutex> g(State().mu);
    neighbours = State().neighbours;
  }
  Json msg = ReportPayload();
  cJSON_AddStringToObject(msg.get(), "selfNID", "000001");
  cJSON_AddStringToObject(msg.get(), "selfMasterAddr", MasterAddress(ctx.store).c_str());
  cJSON *body = cJSON_AddArrayToObject(msg.get(), "body");
  for (int i = 0; i < neighbours; ++i) {
    char nid[16];
    // The router's own network is 000001, so the neighbours count from 000002: the default of two
    // lists 000002 and 000003.
    snprintf(nid, sizeof nid, "%06d", i + 2);
    cJSON_AddItemToArray(body, cJSON_CreateString(nid));
  }
  Follow(ctx, req, "multiNetInformation", std::move(msg));
  return Ok(answer);
}

bool NetworkSize(Context &ctx, const Request &req, cJSON *answer) {
  Json msg = ReportPayload();
  // The count is taken when the request is handled, so a network rebuilt during the report delay
  // does not show in this report.
  cJSON_AddNumberToObject(msg.get(), "netWorkSize", static_cast<double>(ctx.store.list(kNodes).size()));
  Follow(ctx, req, "networkSize", std::move(msg));
  return Ok(answer);
}

bool HostModeID(Context &ctx, const Request &req, cJSON *answer) {
  Json msg = ReportPayload();
  cJSON_AddStringToObject(msg.get(), "vendorCode", "TS");
  // Twelve is the length of the master address put into modeIDInfo below.
  cJSON_AddNumberToObject(msg.get(), "modeIDLen", 12);
  cJSON_AddNumberToObject(msg.get(), "modeIDFormat", 1);
  cJSON_AddStringToObject(msg.get(), "modeIDInfo", MasterAddress(ctx.store).c_str());
  Follow(ctx, req, "hostModeID", std::move(msg));
  return Ok(answer);
}

bool ModeInfo(Context &ctx, const Request &req, cJSON *answer) {
  Json msg = ReportPayload();
  // Here the body is a single object, unlike the arrays of the list reports.
  cJSON *body = cJSON_AddObjectToObject(msg.get(), "body");
  cJSON_AddStringToObject(body, "factory", "ttusim");
  cJSON_AddStringToObject(body, "moduleVendorCode", "TS");
  cJSON_AddStringToObject(body, "softDate", "2024-01-15");
  cJSON_AddStringToObject(body, "softVer", "3.2");
  Follow(ctx, req, "modeInfo", std::move(msg));
  return Ok(answer);
}

// ---- Master node and acquisition files --------------------------------------

bool GetMasterNode(Context &ctx, const Request &, cJSON *answer) {
  Ok(answer);
  cJSON_AddStringToObject(answer, "masterNode", MasterAddress(ctx.store).c_str());
  return true;
}

bool SetMasterNode(Context &ctx, const Request &req, cJSON *answer) {
  const char *addr = Text(req.root, "masterNode");
  // This check also covers a missing member, so Lower() below never sees null. The address need
  // not belong to a node of the network.
  if (!IsHexAddress(addr)) return Fail(answer, 5, "masterNode must be 12 hexadecimal digits");
  Json v(cJSON_CreateObject());
  cJSON_AddStringToObject(v.get(), "value", Lower(addr).c_str());
  // From here on the address shows in getMasterNode, multiNetInformation, hostModeID and
  // moduleInfo, which all read it through MasterAddress().
  Save(ctx.store, kSettings, "masterNode", v.get());
  return Ok(answer);
}

bool AddFiles(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  if (!body) return Fail(answer, 5, "\"body\" must be an array of files");
  // All addresses are checked before the first file is saved, so one bad entry refuses the whole
  // request and leaves the store as it was. The loop below relies on this when it passes acqAddr
  // to Lower() without a test.
  for (const cJSON *e = body->child; e; e = e->next)
    if (!IsHexAddress(Text(e, "acqAddr"))) return Fail(answer, 5, "acqAddr must be 12 hexadecimal digits");
  for (const cJSON *e = body->child; e; e = e->next) {
    Json file(cJSON_CreateObject());
    cJSON_AddNumberToObject(file.get(), "proType", Int(e, "proType"));
    const char *mac = Text(e, "macAddr");
    cJSON_AddStringToObject(file.get(), "macAddr", mac ? mac : "000000000000");
    // The lower-case key makes AB... and ab... the same file.
    Save(ctx.store, kFiles, Lower(Text(e, "acqAddr")), file.get());
  }
  return Ok(answer);
}

// A page of curMeterNum files (all when 0 or less) from startIndex, in
// address order.
bool QueryFiles(Context &ctx, const Request &req, cJSON *answer) {
  // A negative start counts as 0.
  const int start = std::max(0, Int(req.root, "startIndex"));
  const int wanted = Int(req.root, "curMeterNum");
  const auto files = ctx.store.list(kFiles);
  Ok(answer);
  cJSON_AddNumberToObject(answer, "startIndex", start);
  cJSON_AddNumberToObject(answer, "totalNum", static_cast<double>(files.size()));
  cJSON *body = cJSON_AddArrayToObject(answer, "body");
  // With 10 files, startIndex 4 and curMeterNum 3 the answer holds files 4, 5 and 6. wanted is
  // added only when it is positive, as the test before it ends the condition otherwise. A start
  // past the end gives an empty body, and totalNum still tells the full count.
  for (size_t i = static_cast<size_t>(start);
       i < files.size() && (wanted <= 0 || i < static_cast<size_t>(start) + wanted); ++i) {
    Json f(cJSON_Parse(files[i].second.c_str()));
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "acqAddr", files[i].first.c_str());
    cJSON_AddNumberToObject(e, "proType", Int(f.get(), "proType"));
    cJSON_AddItemToArray(body, e);
  }
  return true;
}

bool DelFiles(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *body = Array(req.root, "body");
  if (!body) return Fail(answer, 5, "\"body\" must be an array of files");
  // Entries without a textual acqAddr are passed over. The form of the address is not checked as
  // it is in AddFiles(), and the answer is status 0 even when nothing matched.
  for (const cJSON *e = body->child; e; e = e->next)
    if (const char *a = Text(e, "acqAddr")) ctx.store.erase(kFiles, Lower(a));
  return Ok(answer);
}

bool ClearFiles(Context &ctx, const Request &, cJSON *answer) {
  for (auto &kv : ctx.store.list(kFiles)) ctx.store.erase(kFiles, kv.first);
  // meteringState reports this count of clearings.
  PutSetting(ctx.store, "initDataCount", Setting(ctx.store, "initDataCount", 0) + 1);
  return Ok(answer);
}

// ---- Frames ---------------------------------------------------------------

// The meter's answer to frame, as bytes; false when its programmed answer
// is not hexadecimal.
bool Relay(Context &ctx, const std::string &meter, const std::string &frame, std::string *reply) {
  // SimMeters() takes and gives hexadecimal text while the handlers work on raw bytes, so this
  // function converts in both directions. The meter goes by its node address or by "router".
  const std::string hex = SimMeters().exchange(meter, HexText(frame));
  ctx.log.info("METER %s (carrier): got %s, answers %s", meter.c_str(), HexText(frame).c_str(),
               hex.c_str());
  char ts[32];
  FormatTimestamp(ts);
  Json v(cJSON_CreateObject());
  cJSON_AddStringToObject(v.get(), "value", ts);
  // The time is saved before the reply is decoded, so meteringState shows the exchange even if the
  // handler then refuses with 11.
  Save(ctx.store, kSettings, "lastReceived", v.get());
  return HexBytes(hex, reply);
}

// On false the refusal is already in the answer. Callers must return true at once and add no
// status of their own.
bool FrameOf(const Request &req, std::string *frame, cJSON *answer) {
  const char *data = Text(req.root, "data");
  if (!data || !Base64Decode(data, frame)) {
    Fail(answer, 5, "\"data\" must be base64");
    return false;
  }
  return true;
}

bool Answer(cJSON *answer, const std::string &reply) {
  Ok(answer);
  cJSON_AddStringToObject(answer, "data", Base64Encode(reply).c_str());
  return true;
}

bool MonitorNode(Context &ctx, const Request &req, cJSON *answer) {
  Node node;
  // The node is looked up before the data is decoded, so a request with both wrong is refused with
  // 12 and not 5.
  if (!FindNode(ctx.store, Text(req.root, "acqAddr"), &node))
    return Fail(answer, 12, "node not in network");
  std::string frame, reply;
  if (!FrameOf(req, &frame, answer)) return true;
  // node.addr is the stored lower-case key, so a meter gets the same name however the request
  // wrote the address.
  if (!Relay(ctx, node.addr, frame, &reply)) return Fail(answer, 11, "meter answer is not hexadecimal");
  return Answer(answer, reply);
}

// A frame through the router: a DL/T 645 style frame (0x68, six address
// bytes low-order first, 0x68) goes to the meter it names; any other frame
// is answered by the meter "router".
bool DataTrans(Context &ctx, const Request &req, cJSON *answer) {
  std::string frame, reply;
  if (!FrameOf(req, &frame, answer)) return true;
  std::string meter = kRouterMeter;
  // The length test has to come first, because the last one reads byte 7. A frame with anything in
  // front of its first 0x68 does not match and goes to the meter "router".
  if (frame.size() >= 8 && static_cast<unsigned char>(frame[0]) == 0x68 &&
      static_cast<unsigned char>(frame[7]) == 0x68) {
    std::string addr;
    // Bytes 6 down to 1 put the high-order byte first. The frame 68 01 00 00 00 00 00 68 ... gives
    // 000000000001, the first node of the network.
    for (int i = 6; i >= 1; --i) addr += frame[static_cast<size_t>(i)];
    Node node;
    if (!FindNode(ctx.store, Lower(HexText(addr)).c_str(), &node))
      return Fail(answer, 12, "node not in network");
    meter = node.addr;
  }
  if (!Relay(ctx, meter, frame, &reply)) return Fail(answer, 11, "meter answer is not hexadecimal");
  return Answer(answer, reply);
}

bool MonitorDelay(Context &ctx, const Request &req, cJSON *answer) {
  Node node;
  if (!FindNode(ctx.store, Text(req.root, "acqAddr"), &node))
    return Fail(answer, 12, "node not in network");
  std::string frame;
  if (!FrameOf(req, &frame, answer)) return true;
  Ok(answer);
  // 200 for each level and 10 for each byte of the frame: a 16-byte frame to a node on level 2
  // gives 400 + 160 = 560. Nothing is sent to the meter.
  cJSON_AddNumberToObject(answer, "delay", 200 * node.level + 10 * static_cast<double>(frame.size()));
  return true;
}

bool Concurrent(Context &ctx, const Request &req, cJSON *answer) {
  Node node;
  if (!FindNode(ctx.store, Text(req.root, "acqAddr"), &node))
    return Fail(answer, 12, "node not in network");
  std::string frame, reply;
  if (!FrameOf(req, &frame, answer)) return true;
  // The exchange takes place before the answer is made, so a bad meter reply can still be refused
  // there. A good one goes out in the report alone, and the answer carries just the status.
  if (!Relay(ctx, node.addr, frame, &reply)) return Fail(answer, 11, "meter answer is not hexadecimal");
  Json msg = ReportPayload();
  // The address goes back as the app wrote it, upper case included. It cannot be null here, since
  // FindNode() has accepted it.
  cJSON_AddStringToObject(msg.get(), "acqAddr", Text(req.root, "acqAddr"));
  cJSON_AddNumberToObject(msg.get(), "proType", node.proType);
  cJSON_AddStringToObject(msg.get(), "data", Base64Encode(reply).c_str());
  Follow(ctx, req, "reportConcurrent", std::move(msg));
  return Ok(answer);
}

bool BroadcastDelay(Context &ctx, const Request &req, cJSON *answer) {
  std::string frame;
  if (!FrameOf(req, &frame, answer)) return true;
  int levels = 0;
  // The deepest level decides the delay: 500 for the default eight meters, which all hang from the
  // master, and 2000 for the full 2040, which reach level 4. Without nodes it is 0. The frame is
  // decoded only to check it.
  for (const Node &n : Nodes(ctx.store)) levels = std::max(levels, n.level);
  Ok(answer);
  cJSON_AddNumberToObject(answer, "delay", 500 * levels);
  return true;
}

bool BroadcastCmd(Context &ctx, const Request &req, cJSON *answer) {
  std::string frame;
  if (!FrameOf(req, &frame, answer)) return true;
  // The broadcast is logged and no meter is asked, so lastReceived stays as it is.
  ctx.log.info("BROADCAST %s to %zu meters", HexText(frame).c_str(), ctx.store.list(kNodes).size());
  return Ok(answer);
}

// ---- Search, settings, metering ----------------------------------------------

bool EnSearch(Context &ctx, const Request &req, cJSON *answer) {
  // The two members only have to be present as text; their contents do not affect the search.
  if (!Text(req.root, "starttime") || !Text(req.root, "schUnit"))
    return Fail(answer, 5, "\"starttime\" and \"schUnit\" are needed");
  // The search counts as running until disSearchMeter sets this back to 0; sending the report does
  // not end it.
  PutSetting(ctx.store, "searchstat", 1);
  Json msg = ReportPayload();
  cJSON *body = cJSON_AddArrayToObject(msg.get(), "body");
  // All nodes go into one report. The page setting holds for ListQuery() alone.
  for (const Node &n : Nodes(ctx.store)) {
    cJSON *e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "acqAddr", n.addr.c_str());
    cJSON_AddStringToObject(e, "macAddr", n.addr.c_str());
    cJSON_AddNumberToObject(e, "proType", n.proType);
    cJSON_AddNumberToObject(e, "deviceType", n.devType);
    cJSON_AddItemToArray(body, e);
  }
  Follow(ctx, req, "searchMeter", std::move(msg));
  return Ok(answer);
}

bool DisSearch(Context &ctx, const Request &, cJSON *answer) {
  // Only the state changes: a search report that is already scheduled still goes out.
  PutSetting(ctx.store, "searchstat", 0);
  return Ok(answer);
}

// set hplcFreq (0..3), and the three switches (0 or 1).
template <const char *kMember, int kMax>
bool SetValue(Context &ctx, const Request &req, cJSON *answer) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(req.root, kMember);
  // The range is tested on the double, before valueint is used, so a number too large for an int
  // is refused and not clipped into range.
  if (!cJSON_IsNumber(v) || v->valuedouble < 0 || v->valuedouble > kMax)
    return Fail(answer, 5, "value out of range");
  PutSetting(ctx.store, kMember, v->valueint);
  return Ok(answer);
}

// The names are arrays with static storage because a string literal cannot be a template argument
// for SetValue(). The same text is the request's member and the key of the setting.
constexpr char kHplcFreq[] = "hplcFreq";
constexpr char kSwitch[] = "switch";

bool GetHplcFreq(Context &ctx, const Request &, cJSON *answer) {
  Ok(answer);
  // Reads 2 until setHplcFreq has stored another value.
  cJSON_AddNumberToObject(answer, "hplcFreq", Setting(ctx.store, kHplcFreq, 2));
  return true;
}

template <int kState>
bool Metering(Context &ctx, const Request &, cJSON *answer) {
  // The template argument is 0 for pause, 1 for resume and 2 for restart. Resume and restart both
  // clear the paused state; restart also adds one to the count that meteringState reports.
  PutSetting(ctx.store, "ctrlstat", kState == 0 ? 1 : 0);  // 1 paused
  if (kState == 2) PutSetting(ctx.store, "resetRouterCount", Setting(ctx.store, "resetRouterCount", 0) + 1);
  return Ok(answer);
}

bool MeteringState(Context &ctx, const Request &, cJSON *answer) {
  Json last = Load(ctx.store, kSettings, "lastReceived");
  // The pointer leads into last, which therefore has to live until the text is copied into the
  // answer. Before the first frame exchange the answer holds an empty text.
  const char *when = last ? Text(last.get(), "value") : nullptr;
  const int ctrl = Setting(ctx.store, "ctrlstat", 0);
  Ok(answer);
  cJSON_AddStringToObject(answer, "lastReceived", when ? when : "");
  cJSON_AddNumberToObject(answer, "ctrlstat", ctrl);
  cJSON_AddNumberToObject(answer, "searchstat", Setting(ctx.store, "searchstat", 0));
  // The inverse of ctrlstat: 1 while metering runs, 0 while it is paused.
  cJSON_AddNumberToObject(answer, "autoReading", ctrl == 0 ? 1 : 0);
  cJSON_AddNumberToObject(answer, "initDataCount", Setting(ctx.store, "initDataCount", 0));
  cJSON_AddNumberToObject(answer, "initParamCount", Setting(ctx.store, "initParamCount", 0));
  cJSON_AddNumberToObject(answer, "resetModuleCount", Setting(ctx.store, "resetModuleCount", 0));
  cJSON_AddNumberToObject(answer, "resetRouterCount", Setting(ctx.store, "resetRouterCount", 0));
  return true;
}

bool ModuleInfo(Context &ctx, const Request &, cJSON *answer) {
  Ok(answer);
  cJSON_AddStringToObject(answer, "communicationMode", "HPLC");
  cJSON_AddNumberToObject(answer, "slaveMonitorOvertime", 90);
  cJSON_AddNumberToObject(answer, "BroadcastMaxOvertime", 120);
  cJSON_AddNumberToObject(answer, "packageMaxLen", 2048);
  cJSON_AddNumberToObject(answer, "upgradeMaxPackLen", 1024);
  cJSON_AddNumberToObject(answer, "upgradeActionWaitTime", 30);
  cJSON_AddNumberToObject(answer, "BroadcastDelaySuccess", 1);
  cJSON_AddStringToObject(answer, "moduleaddr", MasterAddress(ctx.store).c_str());
  cJSON_AddNumberToObject(answer, "supportMaxSlaveNum", kMaxMeters);
  // The number of nodes now in the network, next to the fixed limit above; the other figures are
  // constants.
  cJSON_AddNumberToObject(answer, "supportSlaveNum", static_cast<double>(ctx.store.list(kNodes).size()));
  cJSON_AddStringToObject(answer, "moduleVerInfo", "ttusim HPLC 1.0");
  return true;
}

// Every request is remembered for the reports sent on command.
template <Handler handler>
bool Heard(Context &ctx, const Request &req, cJSON *answer) {
  // This comes before the handler, so an app whose request is refused also receives later
  // nodeOffline reports.
  Remember(req);
  return handler(ctx, req, answer);
}

// A null response makes CanonicalModule::responseTopic() repeat the request's words. masterNode
// and hplcFreq occur twice, told apart by the op. A new row should wrap its handler in Heard<>, or
// its app stays unknown to sendOffline().
constexpr Service kServices[] = {
    // name                  op        request words           resp.op   response  handler
    {"getMasterNode", "get", "masterNode", "get", nullptr, Heard<GetMasterNode>},
    {"setMasterNode", "set", "masterNode", "set", nullptr, Heard<SetMasterNode>},
    {"acqAddFiles", "set", "acqAddFiles", "set", nullptr, Heard<AddFiles>},
    {"acqQueryFiles", "get", "acqQueryFiles", "get", nullptr, Heard<QueryFiles>},
    {"delAcqFiles", "action", "delAcqFiles", "action", nullptr, Heard<DelFiles>},
    {"clearAcqFiles", "action", "clearAcqFiles", "action", nullptr, Heard<ClearFiles>},
    {"monitorNode", "action", "monitorNode", "action", nullptr, Heard<MonitorNode>},
    {"dataTrans", "action", "dataTrans", "action", nullptr, Heard<DataTrans>},
    {"monitorNodeDelay", "get", "monitorNodeDelay", "get", nullptr, Heard<MonitorDelay>},
    {"enSearchMeter", "action", "enSearchMeter", "action", nullptr, Heard<EnSearch>},
    {"disSearchMeter", "action", "disSearchMeter", "action", nullptr, Heard<DisSearch>},
    {"concurrent", "action", "concurrent", "action", nullptr, Heard<Concurrent>},
    {"netTopoInfo", "get", "netTopoInfo", "get", nullptr, Heard<NetTopo>},
    {"chipInformation", "get", "chipInformation", "get", nullptr, Heard<ChipInfo>},
    {"multiNetInformation", "get", "multiNetInformation", "get", nullptr, Heard<MultiNet>},
    {"nodeLineInformation", "get", "nodeLineInformation", "get", nullptr, Heard<NodeLine>},
    {"networkSize", "get", "networkSize", "get", nullptr, Heard<NetworkSize>},
    {"slaveModeID", "get", "slaveModeID", "get", nullptr, Heard<SlaveMode>},
    {"hostModeID", "get", "hostModeID", "get", nullptr, Heard<HostModeID>},
    {"modeInfo", "get", "modeInfo", "get", nullptr, Heard<ModeInfo>},
    {"nodeversion", "get", "nodeversion", "get", nullptr, Heard<NodeVersion>},
    {"setHplcFreq", "set", "hplcFreq", "set", nullptr, Heard<SetValue<kHplcFreq, 3>>},
    {"getHplcFreq", "get", "hplcFreq", "get", nullptr, Heard<GetHplcFreq>},
    {"identiAreaCfg", "action", "identiAreaCfg", "action", nullptr, Heard<SetValue<kSwitch, 1>>},
    {"nodeOfflineCfg", "action", "nodeOfflineCfg", "action", nullptr, Heard<SetValue<kSwitch, 1>>},
    {"refuseNodeReportCfg", "action", "refuseNodeReportCfg", "action", nullptr,
     Heard<SetValue<kSwitch, 1>>},
    {"BroadcastDelay", "get", "BroadcastDelay", "get", nullptr, Heard<BroadcastDelay>},
    {"BroadcastCmd", "action", "BroadcastCmd", "action", nullptr, Heard<BroadcastCmd>},
    {"meteringState", "get", "meteringState", "get", nullptr, Heard<MeteringState>},
    {"pauseMetering", "action", "pauseMetering", "action", nullptr, Heard<Metering<0>>},
    {"resumeMetering", "action", "resumeMetering", "action", nullptr, Heard<Metering<1>>},
    {"restartMetering", "action", "restartMetering", "action", nullptr, Heard<Metering<2>>},
    {"moduleInfo", "get", "moduleInfo", "get", nullptr, Heard<ModuleInfo>},
};

class CcoRouter : public CanonicalModule {
 public:
  explicit CcoRouter(Context &ctx) : CanonicalModule(ctx, kApp, kServices, std::size(kServices)) {
    // A network already in the store is kept. One emptied with "meters" 0 is empty here too, so
    // the next start fills it with the default eight.
    if (ctx.store.list(kNodes).empty()) MakeNetwork(ctx.store, kDefaultMeters);
  }

  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    // False means that the command is meant for another module. A refused "cco" command returns
    // true with *error set.
    if (name != "cco") return false;
    Behaviour &b = State();
    // All members are checked before anything is changed, so a refused command leaves the network
    // and the settings untouched. An absent member is null and passes each test.
    const cJSON *meters = cJSON_GetObjectItemCaseSensitive(cmd, "meters");
    if (meters && (!cJSON_IsNumber(meters) || meters->valuedouble < 0 || meters->valuedouble > kMaxMeters)) {
      *error = "\"meters\" must be a number from 0 to 2040";
      return true;
    }
    for (const char *member : {"page", "reportDelay", "neighbours"}) {
      const cJSON *v = cJSON_GetObjectItemCaseSensitive(cmd, member);
      // The upper limit holds for all three members; for reportDelay, in milliseconds, it is ten
      // minutes.
      if (v && (!cJSON_IsNumber(v) || v->valuedouble < 0 || v->valuedouble > 600000)) {
        *error = std::string("\"") + member + "\" must be a number from 0";
        return true;
      }
    }
    const cJSON *reports = cJSON_GetObjectItemCaseSensitive(cmd, "reports");
    if (reports && !cJSON_IsBool(reports)) {
      *error = "\"reports\" must be true or false";
      return true;
    }
    const cJSON *offline = cJSON_GetObjectItemCaseSensitive(cmd, "offline");
    if (offline && !cJSON_IsArray(offline)) {
      *error = "\"offline\" must be an array of node addresses";
      return true;
    }
    if (meters) {
      MakeNetwork(ctx_.store, meters->valueint);
      std::lock_guard<std::mutex> g(b.mu);
      // The cursors are positions in the old node list, so after a rebuild every app starts again
      // from the first page.
      b.cursors.clear();
      ctx_.log.info("CCO network of %d meters", meters->valueint);
    }
    {
      std::lock_guard<std::mutex> g(b.mu);
      // Members that the command leaves out keep their present values.
      if (const cJSON *v = cJSON_GetObjectItemCaseSensitive(cmd, "page")) b.page = v->valueint;
      if (const cJSON *v = cJSON_GetObjectItemCaseSensitive(cmd, "reportDelay")) b.reportDelayMs = v->valueint;
      // A larger number is cut and not refused: 100 becomes 64.
      if (const cJSON *v = cJSON_GetObjectItemCaseSensitive(cmd, "neighbours"))
        b.neighbours = std::min(v->valueint, 64);
      if (reports) b.reports = cJSON_IsTrue(reports);
      // The ack shows the values now in force, so a command without members serves to read them.
      cJSON_AddNumberToObject(ack, "page", b.page);
      cJSON_AddBoolToObject(ack, "reports", b.reports);
    }
    // This has to stay outside the block above: sendOffline() locks the same mutex, and a second
    // lock by the same thread would hang or worse.
    if (offline) sendOffline(cmd, offline);
    cJSON_AddNumberToObject(ack, "meters", static_cast<double>(ctx_.store.list(kNodes).size()));
    return true;
  }

 protected:
  // A refusal as the router words one: a status number and a reason.
  void setStatus(cJSON *answer, const char *text) const override {
    // cJSON adds members without replacing those of the same name, so whatever a handler has
    // already written is removed first. Deleting an absent member does nothing.
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "status");
    cJSON_DeleteItemFromObjectCaseSensitive(answer, "reason");
    cJSON_AddNumberToObject(answer, "status", 1);
    cJSON_AddStringToObject(answer, "reason", text);
  }

 private:
  // A nodeOffline report of the listed nodes, to "app" (under "prefix") or
  // to every app the router has heard from.
  void sendOffline(const cJSON *cmd, const cJSON *addrs) {
    // One message serves all receivers, so they all see the same token and timestamp.
    Json msg = ReportPayload();
    cJSON *body = cJSON_AddArrayToObject(msg.get(), "body");
    int reason = 1;
    for (const cJSON *a = addrs->child; a; a = a->next) {
      // Elements that are not text are left out. The addresses are not looked up, and the nodes
      // stay in the network.
      if (!cJSON_IsString(a)) continue;
      cJSON *e = cJSON_CreateObject();
      cJSON_AddStringToObject(e, "nodeAddr", a->valuestring);
      cJSON_AddNumberToObject(e, "status", 0);
      cJSON_AddNumberToObject(e, "offlineTime", 60);
      cJSON_AddNumberToObject(e, "offlineReason", reason);
      cJSON_AddItemToArray(body, e);
    }
    std::set<std::pair<std::string, std::string>> to;
    if (const char *app = Text(cmd, "app")) {
      const char *prefix = Text(cmd, "prefix");
      // The command gives the prefix without a closing slash, and PublishFrom() expects one: U/T
      // becomes U/T/.
      to.emplace(prefix && *prefix ? std::string(prefix) + "/" : std::string(), app);
    } else {
      std::lock_guard<std::mutex> g(State().mu);
      // The set is copied so that the lock is free again before publishing starts.
      to = State().apps;
    }
    // Published at once: neither the reports switch nor the report delay applies to a report sent
    // on command.
    for (const auto &dest : to) Publish(ctx_, dest.first, dest.second, "nodeOffline", msg.get());
  }
};

}  // namespace

std::unique_ptr<Module> MakeCcoRouter(Context &ctx) { return std::make_unique<CcoRouter>(ctx); }

}  // namespace ttusim
