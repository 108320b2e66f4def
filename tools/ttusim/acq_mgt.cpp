// The acquisition manager (acqMgtApp): transparent frames to field meters.
// A request's frame ("TransData", base64) goes to the simulated meter at
// the "DestAddr" of its one "body" object; the answer echoes "TransType"
// and carries the meter's answer frame from that address. Meters answer as
// the "meter" control command programs them, with frames written in
// hexadecimal there (an answer that is not hexadecimal is sent as its text).
#include <cstring>
#include <iterator>
#include <string>

#include "canonical_module.h"
#include "control.h"
#include "meter.h"
#include "sim_json.h"

namespace ttusim {

namespace {

constexpr const char *kApp = "acqMgtApp";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string &in) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(in[i]) << 16 |
                       static_cast<unsigned char>(in[i + 1]) << 8 | static_cast<unsigned char>(in[i + 2]);
    for (int s = 18; s >= 0; s -= 6) out.push_back(kAlphabet[(v >> s) & 63]);
  }
  if (i < in.size()) {
    const bool two = i + 1 < in.size();
    const unsigned v = static_cast<unsigned char>(in[i]) << 16 |
                       (two ? static_cast<unsigned char>(in[i + 1]) << 8 : 0u);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(two ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// False for a text that is not padded base64.
bool FromBase64(const std::string &in, std::string *out) {
  out->clear();
  if (in.size() % 4 != 0) return false;
  unsigned v = 0;
  int bits = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '=') {
      // Fill only at the end: one or two characters of the last group.
      return i + 2 >= in.size() && (i + 1 == in.size() || in[i + 1] == '=');
    }
    const char *p = strchr(kAlphabet, c);
    if (!p || !c) return false;
    v = (v << 6) | static_cast<unsigned>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((v >> bits) & 0xFF));
    }
  }
  return true;
}

std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

bool Refuse(Context &ctx, cJSON *answer, const char *type, const char *why) {
  ctx.log.info("transTxFrm refused: %s", why);
  if (type) cJSON_AddStringToObject(answer, "TransType", type);
  cJSON_AddStringToObject(answer, "status", "FAIL");
  cJSON_AddStringToObject(answer, "statusDesc", why);
  cJSON_AddArrayToObject(answer, "body");
  return true;
}

bool TransTxFrm(Context &ctx, const Request &req, cJSON *answer) {
  const char *type = Text(req.root, "TransType");
  const cJSON *body = cJSON_GetObjectItemCaseSensitive(req.root, "body");
  const cJSON *frame = cJSON_IsArray(body) ? body->child : nullptr;
  const char *addr = Text(frame, "DestAddr");
  const char *data = Text(req.root, "TransData");
  std::string bytes;
  if (!type || !*type) return Refuse(ctx, answer, type, "no \"TransType\"");
  if (!cJSON_IsObject(frame) || !addr || !*addr)
    return Refuse(ctx, answer, type, "no \"body\" object with \"DestAddr\"");
  if (!data || !FromBase64(data, &bytes)) return Refuse(ctx, answer, type, "\"TransData\" is not base64");
  const std::string reply = SimMeters().exchange(addr, Hex(bytes));
  std::string out;
  if (!HexBytes(reply, &out)) out = reply;
  ctx.log.info("METER %s: got %s, answers %s", addr, Hex(bytes).c_str(), Hex(out).c_str());
  cJSON_AddStringToObject(answer, "TransType", type);
  cJSON_AddStringToObject(answer, "status", "OK");
  cJSON *rx = cJSON_CreateObject();
  cJSON_AddStringToObject(rx, "SrcAddr", addr);
  cJSON_AddStringToObject(rx, "TransData", Base64(out).c_str());
  cJSON_AddItemToArray(cJSON_AddArrayToObject(answer, "body"), rx);
  return true;
}

constexpr Service kServices[] = {
    // name          op        request       resp.op   response  handler
    {"transTxFrm", "action", "transTxFrm", "action", nullptr, TransTxFrm},
};

class AcqMgtApp : public CanonicalModule {
 public:
  explicit AcqMgtApp(Context &ctx) : CanonicalModule(ctx, kApp, kServices, std::size(kServices)) {}
};

}  // namespace

std::unique_ptr<Module> MakeAcqMgtApp(Context &ctx) { return std::make_unique<AcqMgtApp>(ctx); }

}  // namespace ttusim
