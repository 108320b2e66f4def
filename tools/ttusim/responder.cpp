// The programmable responder: rules set over the control topic answer the
// requests on a topic filter with a given JSON or A-XDR payload (or a raw
// text), after a delay, with a given token, or not at all. Rules are looked
// at before every other module; the topics come from the standing
// subscriptions (the modules' and --listen).
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "control.h"
#include "module.h"
#include "sim_json.h"

namespace ttusim {

namespace {

using SharedJson = std::shared_ptr<cJSON>;

SharedJson Share(cJSON *j) { return SharedJson(j, ttu::wire::JsonDeleter()); }

// MQTT filter matching: "+" one level, "#" the rest (also none).
bool FilterMatches(std::string_view filter, std::string_view topic) {
  for (;;) {
    const size_t fs = filter.find('/'), ts = topic.find('/');
    const std::string_view f = filter.substr(0, fs), t = topic.substr(0, ts);
    if (f == "#") return true;
    if (f != "+" && f != t) return false;
    if (fs == std::string_view::npos || ts == std::string_view::npos) {
      if (fs == std::string_view::npos && ts == std::string_view::npos) return true;
      // "a/#" matches "a" too.
      return ts == std::string_view::npos && filter.substr(fs + 1) == "#";
    }
    filter.remove_prefix(fs + 1);
    topic.remove_prefix(ts + 1);
  }
}

constexpr size_t kMaxLevels = 32;

// Splits topic into at most kMaxLevels levels (the last one keeps the rest).
size_t Levels(std::string_view topic, std::string_view *lv) {
  size_t n = 0;
  while (n + 1 < kMaxLevels) {
    const size_t s = topic.find('/');
    if (s == std::string_view::npos) break;
    lv[n++] = topic.substr(0, s);
    topic.remove_prefix(s + 1);
  }
  lv[n++] = topic;
  return n;
}

// The answer topic of a request, after prefixLevels levels kept as they are:
//   canonical  SRC/DST/FMT/OP/request/W...  -> DST/SRC/FMT/OP/response/W...
//   OS order   SRC/DST/FMT/request/W...     -> DST/SRC/FMT/response/W...
//   op first   SRC/OP/request/DST/W...      -> DST/SRC/JSON/OP/response/W...
//   otherwise  source and destination exchanged.
std::string DefaultAnswerTopic(std::string_view topic, int prefixLevels) {
  std::string_view lv[kMaxLevels + 1];
  size_t n = Levels(topic, lv);
  const size_t base = static_cast<size_t>(prefixLevels) < n ? prefixLevels : 0;
  std::string_view *t = lv + base;  // the levels after the prefix
  const size_t m = n - base;
  if (m >= 5 && t[4] == "request") {
    std::swap(t[0], t[1]);
    t[4] = "response";
  } else if (m >= 4 && t[3] == "request") {
    std::swap(t[0], t[1]);
    t[3] = "response";
  } else if (m >= 4 && t[2] == "request") {
    // SRC OP request DST W... -> DST SRC JSON OP response W...: one level more.
    const std::string_view src = t[0], op = t[1], dst = t[3];
    for (size_t i = n; i > base + 4; --i) lv[i] = lv[i - 1];
    ++n;
    t[0] = dst;
    t[1] = src;
    t[2] = "JSON";
    t[3] = op;
    t[4] = "response";
  } else if (m >= 2) {
    std::swap(t[0], t[1]);
  }
  std::string out;
  out.reserve(topic.size() + 8);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) out.push_back('/');
    out.append(lv[i]);
  }
  return out;
}

// Compact print into a per-thread buffer; large answers are allocated.
std::string PrintCompact(cJSON *item) {
  static thread_local char buf[16384];
  if (cJSON_PrintPreallocated(item, buf, sizeof buf, 0)) return buf;
  char *text = cJSON_PrintUnformatted(item);
  std::string out = text ? text : "";
  cJSON_free(text);
  return out;
}

enum class Kind { Json, Axdr, Raw, Drop };

struct Counters {
  std::atomic<uint64_t> received{0};
  std::atomic<uint64_t> answered{0};
};

struct Rule {
  std::string filter;
  Kind kind = Kind::Json;
  SharedJson json;          // answer members (Kind::Json)
  std::string bytes;        // payload (Kind::Axdr, Kind::Raw)
  bool tokenGiven = false;  // "token" in the command: replace the request's
  SharedJson token;         // null JSON: answer without a token
  int delayMs = 0;
  long left = -1;  // requests still to answer; -1 until removed
  std::string answerTopic;
  int prefixLevels = 0;
  bool echo = false;
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
};

// The request's token as JSON: its "token" member, or for a binary payload
// the decimal text of bytes 1 and 2 (byte 1 low-order).
SharedJson RequestToken(const cJSON *root, std::string_view payload) {
  if (cJSON_IsObject(root)) {
    const cJSON *t = cJSON_GetObjectItemCaseSensitive(root, "token");
    return t ? Share(cJSON_Duplicate(t, 1)) : nullptr;
  }
  if (payload.size() >= 3) {
    const unsigned v = static_cast<unsigned char>(payload[1]) |
                       (static_cast<unsigned char>(payload[2]) << 8);
    return Share(cJSON_CreateString(std::to_string(v).c_str()));
  }
  return nullptr;
}

// A 16-bit token number from a JSON token (number, or decimal text).
bool TokenNumber(const cJSON *t, unsigned *out) {
  if (cJSON_IsNumber(t)) {
    *out = static_cast<unsigned>(t->valueint) & 0xFFFF;
    return true;
  }
  if (cJSON_IsString(t) && *t->valuestring) {
    char *end = nullptr;
    const unsigned long v = strtoul(t->valuestring, &end, 10);
    if (*end == '\0') {
      *out = static_cast<unsigned>(v) & 0xFFFF;
      return true;
    }
  }
  return false;
}

class Responder : public Module {
 public:
  explicit Responder(Context &ctx) : ctx_(ctx) {}

  const char *app() const override { return "responder"; }
  std::vector<std::string> filters() const override { return ctx_.opt.listen; }

  bool onMessage(std::string_view topic, std::string_view payload) override {
    if (size_.load() == 0) return false;
    std::shared_ptr<const Rule> found;
    {
      std::lock_guard<std::mutex> g(mu_);
      auto it = rules_.begin();
      while (it != rules_.end() && !FilterMatches((*it)->filter, topic)) ++it;
      if (it == rules_.end()) return false;
      found = *it;
      if ((*it)->left > 0 && --(*it)->left == 0) {
        rules_.erase(it);
        size_.store(rules_.size());
      }
    }
    const Rule &rule = *found;
    ++rule.counters->received;
    if (rule.kind == Kind::Drop) {
      ctx_.log.info("RESPOND %.*s: not answered", static_cast<int>(topic.size()), topic.data());
      return true;
    }
    const std::string answerTopic =
        rule.answerTopic.empty() ? DefaultAnswerTopic(topic, rule.prefixLevels) : rule.answerTopic;
    // An answer the rule would take as a request again would loop forever.
    if (FilterMatches(rule.filter, answerTopic)) {
      ctx_.log.info("RESPOND %.*s: not answered, answer topic %s matches the rule's filter",
                    static_cast<int>(topic.size()), topic.data(), answerTopic.c_str());
      return true;
    }
    std::string answer = build(rule, payload);
    auto counters = rule.counters;
    if (rule.delayMs > 0) {
      ctx_.sched.after(std::chrono::milliseconds(rule.delayMs),
                       [this, answerTopic, answer = std::move(answer), counters] {
                         if (ctx_.conn.publish(answerTopic, answer)) ++counters->answered;
                       });
    } else if (ctx_.conn.publish(answerTopic, answer)) {
      ++counters->answered;
    }
    return true;
  }

  void stats(cJSON *services, Totals *) const override {
    std::lock_guard<std::mutex> g(mu_);
    for (const auto &r : rules_) {
      cJSON *e = cJSON_AddObjectToObject(services, ("responder/" + r->filter).c_str());
      if (!e) continue;
      cJSON_AddNumberToObject(e, "received", static_cast<double>(r->counters->received));
      cJSON_AddNumberToObject(e, "answered", static_cast<double>(r->counters->answered));
    }
  }

  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name == "respond") {
      Rule r;
      if (parseRule(cmd, &r, error)) add(std::move(r), ack);
      return true;
    }
    if (name == "unrespond") {
      remove(cmd, ack, error);
      return true;
    }
    return false;
  }

 private:
  std::string build(const Rule &rule, std::string_view payload) const {
    Json request(cJSON_ParseWithLength(payload.data(), payload.size()));
    SharedJson token = rule.tokenGiven ? rule.token : RequestToken(request.get(), payload);
    if (rule.kind == Kind::Raw) return rule.bytes;
    if (rule.kind == Kind::Axdr) {
      std::string bytes = rule.bytes;
      unsigned v;
      if (bytes.size() >= 3 && token && TokenNumber(token.get(), &v)) {
        bytes[1] = static_cast<char>(v & 0xFF);
        bytes[2] = static_cast<char>(v >> 8);
      }
      return bytes;
    }
    char ts[32];
    FormatTimestamp(ts);
    Json answer(cJSON_CreateObject());
    if (token && !cJSON_IsNull(token.get()))
      cJSON_AddItemToObject(answer.get(), "token", cJSON_Duplicate(token.get(), 1));
    cJSON_AddStringToObject(answer.get(), "timestamp", ts);
    for (const cJSON *m = rule.json ? rule.json->child : nullptr; m; m = m->next) {
      cJSON *copy = cJSON_Duplicate(m, 1);
      if (cJSON_GetObjectItemCaseSensitive(answer.get(), m->string))
        cJSON_ReplaceItemInObjectCaseSensitive(answer.get(), m->string, copy);
      else
        cJSON_AddItemToObject(answer.get(), m->string, copy);
    }
    if (rule.echo && cJSON_IsObject(request.get())) {
      const cJSON *body = cJSON_GetObjectItemCaseSensitive(request.get(), "body");
      if (body) cJSON_AddItemToObject(answer.get(), "body", cJSON_Duplicate(body, 1));
    }
    return PrintCompact(answer.get());
  }

  static bool parseRule(const cJSON *cmd, Rule *r, std::string *error) {
    const cJSON *topic = cJSON_GetObjectItemCaseSensitive(cmd, "topic");
    if (!cJSON_IsString(topic) || !*topic->valuestring) {
      *error = "respond needs a string member \"topic\"";
      return false;
    }
    r->filter = topic->valuestring;
    const cJSON *json = cJSON_GetObjectItemCaseSensitive(cmd, "json");
    const cJSON *axdr = cJSON_GetObjectItemCaseSensitive(cmd, "axdr");
    const cJSON *raw = cJSON_GetObjectItemCaseSensitive(cmd, "raw");
    const cJSON *drop = cJSON_GetObjectItemCaseSensitive(cmd, "drop");
    if ((json != nullptr) + (axdr != nullptr) + (raw != nullptr) + (drop != nullptr) > 1) {
      *error = "give one of \"json\", \"axdr\", \"raw\" and \"drop\"";
      return false;
    }
    if (json) {
      if (!cJSON_IsObject(json)) {
        *error = "\"json\" must be an object";
        return false;
      }
      r->json = Share(cJSON_Duplicate(json, 1));
    } else if (axdr) {
      if (!cJSON_IsString(axdr) || !HexBytes(axdr->valuestring, &r->bytes)) {
        *error = "\"axdr\" must be pairs of hexadecimal digits";
        return false;
      }
      r->kind = Kind::Axdr;
    } else if (raw) {
      if (!cJSON_IsString(raw)) {
        *error = "\"raw\" must be a text";
        return false;
      }
      r->kind = Kind::Raw;
      r->bytes = raw->valuestring;
    } else if (drop) {
      if (!cJSON_IsTrue(drop)) {
        *error = "\"drop\" must be true";
        return false;
      }
      r->kind = Kind::Drop;
    }
    if (const cJSON *t = cJSON_GetObjectItemCaseSensitive(cmd, "token")) {
      r->tokenGiven = true;
      r->token = Share(cJSON_Duplicate(t, 1));
    }
    if (!Count(cmd, "delay", 0, 600000, &r->delayMs, error)) return false;
    if (!Count(cmd, "prefixLevels", 0, 8, &r->prefixLevels, error)) return false;
    int count = -1;
    if (!Count(cmd, "count", 1, 1000000000, &count, error)) return false;
    r->left = count;
    if (const cJSON *a = cJSON_GetObjectItemCaseSensitive(cmd, "answerTopic")) {
      if (!cJSON_IsString(a) || !*a->valuestring) {
        *error = "\"answerTopic\" must be a text";
        return false;
      }
      r->answerTopic = a->valuestring;
      if (!Connection::validTopic(r->answerTopic)) {
        *error = "\"answerTopic\" must not hold \"+\" or \"#\"";
        return false;
      }
      if (FilterMatches(r->filter, r->answerTopic)) {
        *error = "\"answerTopic\" matches the rule's own topic filter";
        return false;
      }
    }
    if (const cJSON *e = cJSON_GetObjectItemCaseSensitive(cmd, "echo")) {
      if (!cJSON_IsBool(e)) {
        *error = "\"echo\" must be true or false";
        return false;
      }
      r->echo = cJSON_IsTrue(e);
    }
    return true;
  }

  // An optional whole-number member within [lo, hi]; *out unchanged when absent.
  static bool Count(const cJSON *cmd, const char *name, int lo, int hi, int *out,
                    std::string *error) {
    const cJSON *v = cJSON_GetObjectItemCaseSensitive(cmd, name);
    if (!v) return true;
    if (!cJSON_IsNumber(v) || v->valuedouble != static_cast<double>(v->valueint) ||
        v->valueint < lo || v->valueint > hi) {
      *error = std::string("\"") + name + "\" must be a whole number from " + std::to_string(lo) +
               " to " + std::to_string(hi);
      return false;
    }
    *out = v->valueint;
    return true;
  }

  // A rule for a filter already set replaces it (and restarts its counts).
  void add(Rule r, cJSON *ack) {
    ctx_.log.info("RESPOND rule for %s", r.filter.c_str());
    auto rule = std::make_shared<Rule>(std::move(r));
    std::lock_guard<std::mutex> g(mu_);
    bool replaced = false;
    for (auto &old : rules_) {
      if (old->filter == rule->filter) {
        old = rule;
        replaced = true;
        break;
      }
    }
    if (!replaced) rules_.push_back(std::move(rule));
    size_.store(rules_.size());
    cJSON_AddNumberToObject(ack, "rules", static_cast<double>(rules_.size()));
  }

  // {"cmd":"unrespond"[,"topic":F]}: one rule, or all.
  void remove(const cJSON *cmd, cJSON *ack, std::string *error) {
    const cJSON *topic = cJSON_GetObjectItemCaseSensitive(cmd, "topic");
    if (topic && !cJSON_IsString(topic)) {
      *error = "\"topic\" must be a text";
      return;
    }
    std::lock_guard<std::mutex> g(mu_);
    size_t before = rules_.size();
    if (!topic) {
      rules_.clear();
    } else {
      for (auto it = rules_.begin(); it != rules_.end();)
        it = (*it)->filter == topic->valuestring ? rules_.erase(it) : it + 1;
    }
    size_.store(rules_.size());
    cJSON_AddNumberToObject(ack, "removed", static_cast<double>(before - rules_.size()));
  }

  Context &ctx_;
  mutable std::mutex mu_;
  // Looked at in the order they were set; shared so that an answer being
  // built or scheduled keeps its rule while the list changes.
  std::vector<std::shared_ptr<Rule>> rules_;
  std::atomic<size_t> size_{0};
};

}  // namespace

std::unique_ptr<Module> MakeResponder(Context &ctx) { return std::make_unique<Responder>(ctx); }

}  // namespace ttusim
