// The data center's A-XDR object transfer: reads and writes of 698 objects
// on APP/dataCenter/A-XDR, answered on dataCenter/APP/A-XDR from a table of
// object values that control commands set and read ("object", "objects").
// Values are kept as hexadecimal texts in the store, namespace "object".
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "control.h"
#include "datacenter.h"
#include "datacenter_state.h"
#include "garble.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "dataCenter";
constexpr const char *kObjects = "object";  // OAD (8 hex digits) -> "HEX"

// Frame layout: byte 0 kind (bit 0 set in requests), bytes 1-2 frame number
// (low byte first), 24-25 operation, 28 data length, data from 29.
constexpr size_t kHeader = 29;
constexpr size_t kOpAt = 24, kLengthAt = 28;
constexpr unsigned kRead = 16, kWrite = 17;
// Object data: 01 00 00 01, OAD (big-endian), 00 — a write adds 00 03, the
// value length and the value.
constexpr size_t kReadData = 9, kWriteHead = 12;
// A read answer: item count, then OAD, a byte, a 16-bit number and the value
// length before the value; one item fits the 255 data bytes of a frame.
constexpr size_t kItemHead = 1 + 4 + 1 + 2 + 1;
constexpr size_t kValueMax = 255 - kItemHead;

enum Row { kGet, kSet, kRows };
constexpr const char *kNames[kRows] = {"getObject", "setObject"};

std::string Key(uint32_t oad) {
  char buf[9];
  snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(oad));
  return buf;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

uint32_t Oad(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void PutOad(std::string *out, uint32_t oad) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(oad >> shift));
}

// An OAD given as 8 hexadecimal digits or as a number.
bool OadOf(const cJSON *v, uint32_t *out) {
  if (cJSON_IsNumber(v)) {
    if (v->valuedouble < 0 || v->valuedouble > 4294967295.0 ||
        v->valuedouble != static_cast<double>(static_cast<uint32_t>(v->valuedouble)))
      return false;
    *out = static_cast<uint32_t>(v->valuedouble);
    return true;
  }
  if (!cJSON_IsString(v) || strlen(v->valuestring) != 8) return false;
  std::string bytes;
  if (!HexBytes(v->valuestring, &bytes)) return false;
  *out = Oad(reinterpret_cast<const unsigned char *>(bytes.data()));
  return true;
}

class Objects : public Module {
 public:
  explicit Objects(Context &ctx) : ctx_(ctx) {}

  const char *app() const override { return kApp; }

  std::vector<std::string> filters() const override {
    return {"+/dataCenter/A-XDR", "+/+/+/dataCenter/A-XDR"};
  }

  bool onMessage(std::string_view topic, std::string_view payload) override {
    std::string_view lv[6], tail;
    const size_t n = SplitTopic(topic, lv, 6, &tail);
    const size_t at = n == 3 ? 0 : n == 5 ? 2 : 6;
    if (at == 6 || lv[at + 1] != kApp || lv[at + 2] != "A-XDR" || lv[at].empty()) return false;
    const std::string answerTopic = std::string(topic.substr(0, lv[at].data() - topic.data())) +
                                    kApp + "/" + std::string(lv[at]) + "/A-XDR";
    const auto *p = reinterpret_cast<const unsigned char *>(payload.data());
    if (payload.size() < kHeader || !(p[0] & 1) || kHeader + p[kLengthAt] > payload.size()) {
      return ignore(topic, "not an A-XDR request frame");
    }
    const unsigned op = p[kOpAt] | p[kOpAt + 1] << 8;
    const Row row = op == kRead ? kGet : op == kWrite ? kSet : kRows;
    if (row == kRows) {
      ++unknown_;
      ctx_.log.info("UNKNOWN %s A-XDR operation %u from %.*s: not answered", kApp, op,
                    static_cast<int>(lv[at].size()), lv[at].data());
      return true;
    }
    const std::string_view data = payload.substr(kHeader, p[kLengthAt]);
    std::string answerData;
    if (!(row == kGet ? read(data, &answerData) : write(data, &answerData)))
      return ignore(topic, row == kGet ? "malformed object read" : "malformed object write");
    ++received_[row];

    std::optional<Fault> fault = ctx_.faults.take(kApp, kNames[row]);
    if (fault) ctx_.log.info("FAULT %s/%s: %s", kApp, kNames[row], Describe(*fault).c_str());
    const FaultMode mode = fault ? fault->mode : FaultMode::None;
    if (mode == FaultMode::Drop) return true;
    if (mode == FaultMode::Status) answerData.clear();  // an answer without data

    // The answer: the request's header with bit 0 of byte 0 cleared.
    std::string answer(payload.substr(0, kLengthAt));
    answer[0] = static_cast<char>(p[0] & ~1u);
    answer += static_cast<char>(answerData.size());
    answer += answerData;
    if (mode == FaultMode::Token) {
      const unsigned frame = fault->arg.empty()
                                 ? (p[1] | p[2] << 8) + 1u
                                 : static_cast<unsigned>(strtoul(fault->arg.c_str(), nullptr, 10));
      SetFrame(&answer, frame);
    } else if (mode == FaultMode::Stale) {
      // First another frame number and altered values, the right answer later.
      std::string stale = answer;
      SetFrame(&stale, (p[1] | p[2] << 8) + 1u);
      for (size_t i = kHeader + kItemHead; i < stale.size(); ++i) stale[i] = ~stale[i];
      ctx_.conn.publish(answerTopic, stale);
    }
    if (mode == FaultMode::Garble) {
      const size_t which = GarblingOf(*fault);
      ctx_.log.info("FAULT %s/%s: garbling %s", kApp, kNames[row], Garblings()[which].name);
      answer = GarbleAxdr(answer, which);
    }
    if (mode == FaultMode::Delay || mode == FaultMode::Stale) {
      ctx_.sched.after(std::chrono::milliseconds(fault->ms),
                       [this, row, answerTopic, answer] { send(row, answerTopic, answer); });
    } else {
      send(row, answerTopic, answer);
    }
    return true;
  }

  void stats(cJSON *services, Totals *totals) const override {
    for (int row = 0; row < kRows; ++row) {
      cJSON *e = cJSON_AddObjectToObject(services, (std::string(kApp) + "/" + kNames[row]).c_str());
      if (!e) continue;
      cJSON_AddNumberToObject(e, "received", static_cast<double>(received_[row]));
      cJSON_AddNumberToObject(e, "answered", static_cast<double>(answered_[row]));
    }
    totals->invalid += invalid_;
    totals->unknown += unknown_;
  }

  bool command(std::string_view name, const cJSON *cmd, cJSON *ack, std::string *error) override {
    if (name == "object") {
      object(cmd, ack, error);
    } else if (name == "objects") {
      objects(cmd, ack);
    } else {
      return false;
    }
    return true;
  }

 private:
  bool ignore(std::string_view topic, const char *why) {
    ++invalid_;
    ctx_.log.info("IGNORED %.*s: %s", static_cast<int>(topic.size()), topic.data(), why);
    return true;
  }

  static void SetFrame(std::string *frame, unsigned number) {
    (*frame)[1] = static_cast<char>(number & 0xFF);
    (*frame)[2] = static_cast<char>((number >> 8) & 0xFF);
  }

  void send(int row, const std::string &topic, const std::string &answer) {
    if (ctx_.conn.publish(topic, answer)) ++answered_[row];
  }

  std::optional<std::string> value(uint32_t oad) {
    std::optional<std::string> text = ctx_.store.get(kObjects, Key(oad));
    if (!text) return std::nullopt;
    Json j(cJSON_ParseWithLength(text->data(), text->size()));
    std::string bytes;
    if (!cJSON_IsString(j.get()) || !HexBytes(j->valuestring, &bytes)) return std::nullopt;
    return bytes;
  }

  bool store(uint32_t oad, std::string_view bytes) {
    return ctx_.store.put(kObjects, Key(oad), "\"" + Hex(bytes) + "\"");
  }

  // A read of one object: one item with its value, or no item when the
  // table has none.
  bool read(std::string_view data, std::string *answer) {
    if (data.size() < kReadData) return false;
    const uint32_t oad = Oad(reinterpret_cast<const unsigned char *>(data.data()) + 4);
    std::optional<std::string> v = value(oad);
    if (!v) {
      answer->assign(1, '\0');
      return true;
    }
    answer->assign(1, '\1');
    PutOad(answer, oad);
    answer->append("\x01\x00\x00", 3);
    answer->push_back(static_cast<char>(v->size()));
    answer->append(*v);
    return true;
  }

  // A write of one object: the value stored, the answer one item with its
  // result (0 stored, 1 the store failed).
  bool write(std::string_view data, std::string *answer) {
    if (data.size() < kWriteHead) return false;
    const auto *d = reinterpret_cast<const unsigned char *>(data.data());
    const size_t len = d[kWriteHead - 1];
    if (kWriteHead + len > data.size() || len > kValueMax) return false;
    const uint32_t oad = Oad(d + 4);
    const bool stored = store(oad, data.substr(kWriteHead, len));
    if (!stored) ctx_.log.error("cannot store object %s", Key(oad).c_str());
    answer->assign(1, '\1');
    PutOad(answer, oad);
    answer->push_back(stored ? '\0' : '\1');
    return true;
  }

  // {"cmd":"object","oad":OAD[,"value":HEX|null]}: sets, removes or reads
  // one value; the ack carries "oad" and the "value" now held (or null).
  void object(const cJSON *cmd, cJSON *ack, std::string *error) {
    uint32_t oad;
    if (!OadOf(cJSON_GetObjectItemCaseSensitive(cmd, "oad"), &oad)) {
      *error = "object needs \"oad\": 8 hexadecimal digits or a number";
      return;
    }
    const cJSON *v = cJSON_GetObjectItemCaseSensitive(cmd, "value");
    std::string bytes;
    if (cJSON_IsNull(v)) {
      ctx_.store.erase(kObjects, Key(oad));
    } else if (v) {
      if (!cJSON_IsString(v) || !HexBytes(v->valuestring, &bytes) || bytes.size() > kValueMax) {
        *error = "\"value\" must be at most 246 bytes as hexadecimal digits, or null";
        return;
      }
      if (!store(oad, bytes)) {
        *error = "cannot store the value";
        return;
      }
    }
    cJSON_AddStringToObject(ack, "oad", Key(oad).c_str());
    std::optional<std::string> now = value(oad);
    if (now)
      cJSON_AddStringToObject(ack, "value", Hex(*now).c_str());
    else
      cJSON_AddNullToObject(ack, "value");
  }

  // {"cmd":"objects"[,"clear":true]}: the ack's "objects" maps every OAD
  // held to its value (after clearing, when asked).
  void objects(const cJSON *cmd, cJSON *ack) {
    const bool clear = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(cmd, "clear"));
    cJSON *all = cJSON_AddObjectToObject(ack, "objects");
    for (const auto &[key, text] : ctx_.store.list(kObjects)) {
      if (clear) {
        ctx_.store.erase(kObjects, key);
        continue;
      }
      Json j(cJSON_ParseWithLength(text.data(), text.size()));
      if (cJSON_IsString(j.get())) cJSON_AddStringToObject(all, key.c_str(), j->valuestring);
    }
  }

  Context &ctx_;
  std::atomic<uint64_t> received_[kRows] = {};
  std::atomic<uint64_t> answered_[kRows] = {};
  std::atomic<uint64_t> invalid_{0};
  std::atomic<uint64_t> unknown_{0};
};

}  // namespace

std::unique_ptr<Module> MakeDcObjects(Context &ctx) { return std::make_unique<Objects>(ctx); }

}  // namespace ttusim
