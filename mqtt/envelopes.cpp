// The framework's envelope texts: requests with and without body and
// key/value members, positive, negative and data responses. Sized from what
// they hold; texts are escaped as JSON strings.
#include <cstdio>
#include <cstring>
#include <string>

#include "mqtt/framework.h"

namespace ttu::mqtt {

namespace {

bool NeedsEscape(const char *text) {
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    if (*p == '"' || *p == '\\' || *p < 0x20) return true;
  return false;
}

const char *OrEmpty(const char *text) { return text ? text : ""; }

// Appends "\"text\"" with text escaped.
void AppendQuoted(std::string *out, const char *text) {
  out->push_back('"');
  out->append(JsonEscaped(text));
  out->push_back('"');
}

// {"token": "T","timestamp": "S"  — the opening every envelope shares.
std::string Opening(const char *token, const char *timestamp) {
  std::string s = "{\"token\": ";
  AppendQuoted(&s, token);
  s += ",\"timestamp\": ";
  AppendQuoted(&s, timestamp);
  return s;
}

void AppendStatus(std::string *s, int statusCode, const char *statusDesc) {
  *s += ",\"statusCode\": ";
  *s += std::to_string(statusCode);
  *s += ",\"statusDesc\": ";
  AppendQuoted(s, statusDesc);
}

bool HasBody(const char *body) { return body && body[0] != '\0'; }

}  // namespace

std::string JsonEscaped(const char *text) {
  text = OrEmpty(text);
  if (!NeedsEscape(text)) return text;
  std::string out;
  cJSON *item = cJSON_CreateString(text);
  char *printed = item ? cJSON_PrintUnformatted(item) : nullptr;
  if (printed) {
    const size_t n = strlen(printed);
    if (n >= 2) out.assign(printed + 1, n - 2);  // without the enclosing quotes
  }
  cJSON_free(printed);
  cJSON_Delete(item);
  return out;
}

std::string KVMembers(const char *const *keys, const char *const *values, int count,
                      bool trailingComma) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    if (i > 0) s.push_back(',');
    AppendQuoted(&s, keys ? keys[i] : nullptr);
    s += ": ";
    AppendQuoted(&s, values ? values[i] : nullptr);
  }
  if (trailingComma && count > 0) s.push_back(',');
  return s;
}

std::string RequestEnvelope(const char *token, const char *timestamp, const char *body) {
  std::string s = Opening(token, timestamp);
  if (HasBody(body)) {
    s += ",\"body\": ";
    s += body;
  }
  s.push_back('}');
  return s;
}

std::string RequestEnvelopeKV(const char *token, const char *timestamp, const char *body,
                              const char *const *keys, const char *const *values, int count) {
  std::string s = Opening(token, timestamp);
  if (count < 0) count = 0;
  if (HasBody(body)) {
    s.push_back(',');
    s += KVMembers(keys, values, count, true);
    s += "\"body\": ";
    s += body;
  } else if (count > 0) {
    s.push_back(',');
    s += KVMembers(keys, values, count, false);
  }
  s.push_back('}');
  return s;
}

std::string ResponseEnvelopeOK(const char *token, const char *timestamp, int statusCode,
                               const char *statusDesc) {
  std::string s = Opening(token, timestamp);
  AppendStatus(&s, statusCode, statusDesc);
  s.push_back('}');
  return s;
}

std::string ResponseEnvelopeNeg(const char *token, const char *timestamp, int statusCode,
                                const char *statusDesc, const char *errorDesc,
                                const char *errorTag) {
  std::string s = Opening(token, timestamp);
  AppendStatus(&s, statusCode, statusDesc);
  s += ",\"body\": {\"errorDesc\":";
  AppendQuoted(&s, errorDesc);
  s += ",\"errorTag\":";
  AppendQuoted(&s, errorTag);
  s += "}}";
  return s;
}

std::string ResponseEnvelopeData(const char *token, const char *timestamp, int statusCode,
                                 const char *statusDesc, const char *data) {
  std::string s = Opening(token, timestamp);
  AppendStatus(&s, statusCode, statusDesc);
  s += ",\"body\": {\"msgData\":";
  AppendQuoted(&s, data);
  s += "}}";
  return s;
}

}  // namespace ttu::mqtt
