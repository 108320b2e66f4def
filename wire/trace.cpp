// Redaction of secrets in traced messages. Only payloads that mention a
// password member are parsed; the others are printed exactly as sent.
#include "wire/trace.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "osl/console.h"
#include "wire/json.h"

namespace ttu::wire {

namespace {

constexpr const char *kSecrets[] = {"passwd", "password"};
constexpr const char kMask[] = "***";

bool Mentions(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  return it != text.end();
}

bool IsSecret(const char *name) {
  if (!name) return false;
  for (const char *s : kSecrets)
    if (strcasecmp(name, s) == 0) return true;
  return false;
}

// Replaces the value of every secret member below item, whatever its kind;
// true when one was replaced.
bool Redact(cJSON *item) {
  bool any = false;
  for (cJSON *c = item ? item->child : nullptr; c;) {
    cJSON *next = c->next;
    if (IsSecret(c->string)) {
      cJSON *mask = cJSON_CreateString(kMask);
      const size_t n = strlen(c->string) + 1;
      char *name = mask ? static_cast<char *>(cJSON_malloc(n)) : nullptr;
      if (name) {
        memcpy(name, c->string, n);
        mask->string = name;
        cJSON_ReplaceItemViaPointer(item, c, mask);
      } else {
        cJSON_Delete(mask);
        cJSON_SetValuestring(c, kMask);  // strings at least; others stay
      }
      any = true;
    } else if (Redact(c)) {
      any = true;
    }
    c = next;
  }
  return any;
}

}  // namespace

std::string TraceText(const void *payload, int length) {
  if (!payload || length <= 0) return std::string();
  const std::string_view text(static_cast<const char *>(payload), static_cast<size_t>(length));
  std::string raw(text.substr(0, std::min(text.size(), text.find('\0'))));
  if (!Mentions(text, "passw")) return raw;
  Json json = Parse(text);
  if (!json || !Redact(json.get())) return raw;
  JsonText printed = PrintCompact(json.get());
  return printed ? std::string(printed.get()) : std::string(kMask);
}

void TraceArrival(const char *topic, const void *payload, int length) {
  ConsolePuts("Message arrived");
  ConsolePrintf("     topic: %s\n", topic);
  std::string shown;
  if (payload && length > 0) shown.assign(static_cast<const char *>(payload), static_cast<size_t>(length));
  shown += '\n';
  ConsoleWrite(shown.data(), shown.size());
}

}  // namespace ttu::wire
