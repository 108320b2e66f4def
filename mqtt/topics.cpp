// The TTU topic grammar: parsing a topic into TTitleDef with its level codes,
// joining it back, the response topic of a request, and the token sources.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "mqtt/framework.h"

extern "C" {
TTU_API TTitleDef g_theTitle;
TTU_API char g_ESN[32];
}

namespace {

struct Code {
  const char *text;
  uint8_t code;
};

constexpr Code kOperators[] = {
    {"get", TTU_OPER_GET},       {"set", TTU_OPER_SET},       {"action", TTU_OPER_ACTION},
    {"notify", TTU_OPER_NOTIFY}, {"report", TTU_OPER_REPORT}, {"transparant", TTU_OPER_TRANSPARANT},
    {"#", TTU_TYPE_HASH},        {"+", TTU_TYPE_PLUS},
};

constexpr Code kInfoTypes[] = {
    {"request", TTU_INFO_REQUEST}, {"response", TTU_INFO_RESPONSE},
    {"event", TTU_INFO_EVENT},     {"notification", TTU_INFO_NOTIFICATION},
    {"#", TTU_TYPE_HASH},          {"+", TTU_TYPE_PLUS},
};

template <size_t N>
uint8_t Lookup(const Code (&table)[N], const char *text) {
  for (const Code &c : table)
    if (strcmp(c.text, text) == 0) return c.code;
  return TTU_TYPE_OTHER;
}

constexpr size_t kTagMax = TTU_TITLE_TAG_LEN - 1;

}  // namespace

extern "C" {

TTU_API int GetTitleDefine(const char *topic, TTitleDef *out) {
  if (!out) return 0;
  memset(out, 0, sizeof *out);
  if (!topic) return 0;
  size_t levels = 0;  // levels closed so far
  size_t length = 0;  // characters of the current level (also those dropped)
  for (const char *c = topic; *c != '\0'; ++c) {
    if (*c == '/') {
      ++levels;
      length = 0;
      continue;
    }
    if (levels < TTU_TITLE_LEVELS && length < kTagMax) out->items[levels].tag[length] = *c;
    ++length;
  }
  if (length > 0) ++levels;
  out->count = static_cast<uint8_t>(levels < TTU_TITLE_LEVELS ? levels : TTU_TITLE_LEVELS);
  if (out->count > 2)
    out->items[2].type = strcmp(out->items[2].tag, "JSON") == 0 ? TTU_FORMAT_JSON : TTU_FORMAT_AXDR;
  if (out->count > 3) out->items[3].type = Lookup(kOperators, out->items[3].tag);
  if (out->count > 4) out->items[4].type = Lookup(kInfoTypes, out->items[4].tag);
  return out->count > 2 ? 1 : 0;
}

TTU_API int CheckTTUTopic(const char *topic) { return GetTitleDefine(topic, &g_theTitle); }

TTU_API const char *GetTTUTopicItemTag(int index) {
  if (index < 0 || index >= TTU_TITLE_LEVELS) return "";
  return g_theTitle.items[index].tag;
}

TTU_API int GetTTUTopicItemType(int index) {
  if (index < 0 || index >= TTU_TITLE_LEVELS) return 0;
  return g_theTitle.items[index].type;
}

TTU_API void TitleDef2String(const TTitleDef *def, char *dest) {
  if (!def || !dest) return;
  char *end = dest + strlen(dest);
  const int count = def->count < TTU_TITLE_LEVELS ? def->count : TTU_TITLE_LEVELS;
  for (int i = 0; i < count; ++i) {
    if (i > 0) *end++ = '/';
    const size_t n = strnlen(def->items[i].tag, kTagMax);
    memcpy(end, def->items[i].tag, n);
    end += n;
  }
  *end = '\0';
}

TTU_API char *ConvertTopicFromRequestToResponse(const char *topic) {
  // One buffer per thread: the result stays valid until the same thread calls again.
  static thread_local char buffer[256];
  memset(buffer, 0, sizeof buffer);
  TTitleDef def;
  if (!GetTitleDefine(topic, &def)) return buffer;
  snprintf(def.items[4].tag, sizeof def.items[4].tag, "response");
  TTitleItem first = def.items[0];
  def.items[0] = def.items[1];
  def.items[1] = first;
  char joined[TTU_TITLE_LEVELS * TTU_TITLE_TAG_LEN] = {0};
  TitleDef2String(&def, joined);
  if (strlen(joined) < sizeof buffer) memcpy(buffer, joined, strlen(joined) + 1);
  return buffer;
}

TTU_API const char *GetThisAppName(void) { return THIS_APP_NAME; }

TTU_API int GetTokenValue(void) {
  static std::atomic<int> next{0};
  return next.fetch_add(1);
}

TTU_API char *GetTokenString(char *buf, int size) {
  s_generate_message_token(buf, size);
  return buf;
}

TTU_API const char *GetTTU_ESN(void) { return g_ESN; }

}  // extern "C"

namespace ttu::mqtt {

std::string RequestDestination(const char *topic) {
  if (!topic) return std::string();
  std::string_view levels[5];
  size_t n = 0;
  std::string_view rest(topic);
  while (n < 5) {
    const size_t slash = rest.find('/');
    levels[n++] = rest.substr(0, slash);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (n >= 4 && levels[2] == "request") return std::string(levels[3]);
  return n >= 2 ? std::string(levels[1]) : std::string();
}

bool CarriesJson(const TTitleDef &title) {
  const bool operatorFirstEvent = title.count >= 5 && strcmp(title.items[1].tag, "notify") == 0 &&
                                  strcmp(title.items[2].tag, "event") == 0;
  return operatorFirstEvent || (title.count > 2 && title.items[2].type == TTU_FORMAT_JSON);
}

AnswerOrigin OriginOf(const char *topic) {
  AnswerOrigin o;
  if (!topic) return o;
  o.source.assign(topic, strcspn(topic, "/"));
  TTitleDef title;
  GetTitleDefine(topic, &title);
  o.axdr = !CarriesJson(title);
  return o;
}

bool TokenText(const cJSON *token, std::string *out) {
  if (cJSON_IsNumber(token)) {
    *out = std::to_string(token->valueint);
    return true;
  }
  if (cJSON_IsString(token) && token->valuestring) {
    *out = token->valuestring;
    return true;
  }
  return false;
}

}  // namespace ttu::mqtt
