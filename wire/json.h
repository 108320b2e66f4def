// Owning handles for the JSON library's trees and printed texts, parsing of
// message payloads, and typed reads of members. Every subsystem, ttusim and
// the tests use these instead of writing their own.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ttu::wire {

struct JsonDeleter {
  void operator()(cJSON *json) const { cJSON_Delete(json); }
};
// An owned JSON tree.
using Json = std::unique_ptr<cJSON, JsonDeleter>;

struct JsonTextDeleter {
  void operator()(char *text) const { cJSON_free(text); }
};
// A text printed by the JSON library (released with its allocator).
using JsonText = std::unique_ptr<char, JsonTextDeleter>;

// ---- Texts with a NUL inside ----------------------------------------------
// The JSON library ends a decoded text at its first NUL ("\u0000" or a raw
// zero byte), so "OK\u0000FAIL" would read as "OK". Such a text is not the
// text it looks like. Parse keeps every string value holding a NUL as a raw
// item (cJSON_Raw) whose text is the string as sent, escaped: no typed
// reader takes it for a text, and prints stay valid JSON. A member whose
// name holds a NUL is removed (no lookup may find it under a shorter name).

// True for a string value Parse kept as a raw item because it held a NUL.
inline bool IsNulText(const cJSON *item) { return cJSON_IsRaw(item); }

namespace detail {

// One string token of the source: whether its decoded text holds a NUL,
// and where it stands (quotes included).
struct StringToken {
  bool nul;
  size_t begin, end;
};

// The string tokens of a JSON text in source order, when one of them holds
// a NUL; empty otherwise (the common case costs one pass of memchr/memmem).
inline std::vector<StringToken> NulStrings(std::string_view text) {
  std::vector<StringToken> tokens;
  const bool rawNul = std::memchr(text.data(), '\0', text.size()) != nullptr;
  if (!rawNul && text.find("\\u0000") == std::string_view::npos) return tokens;
  bool any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    StringToken t{false, i, text.size()};
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      if (text[i] == '\0') t.nul = true;
      if (text[i] != '\\') continue;
      if (text.compare(i + 1, 5, "u0000") == 0) t.nul = true;
      ++i;  // the escaped character (for \u, the digits hold no quote)
    }
    t.end = i < text.size() ? i + 1 : i;
    any = any || t.nul;
    tokens.push_back(t);
  }
  if (!any) tokens.clear();
  return tokens;
}

// The source of a string token as valid JSON: raw control bytes escaped.
inline std::string EscapedSource(std::string_view text, const StringToken &t) {
  std::string out;
  for (size_t i = t.begin; i < t.end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20) {
      char esc[8];
      snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Walks the tree in source order (a member's name, then its value), taking
// one token per string; turns NUL texts into raw items and removes members
// whose names hold a NUL. False when the tokens and the tree disagree.
inline bool MarkNulStrings(cJSON *item, std::string_view text,
                           const std::vector<StringToken> &tokens, size_t *next) {
  if (cJSON_IsString(item)) {
    if (*next >= tokens.size()) return false;
    const StringToken &t = tokens[(*next)++];
    if (!t.nul) return true;
    const std::string raw = EscapedSource(text, t);
    char *copy = static_cast<char *>(cJSON_malloc(raw.size() + 1));
    if (!copy) return false;
    std::memcpy(copy, raw.c_str(), raw.size() + 1);
    cJSON_free(item->valuestring);
    item->valuestring = copy;
    item->type = cJSON_Raw;
    return true;
  }
  if (!cJSON_IsObject(item) && !cJSON_IsArray(item)) return true;
  const bool object = cJSON_IsObject(item);
  for (cJSON *child = item->child; child;) {
    cJSON *following = child->next;
    bool nulName = false;
    if (object) {
      if (*next >= tokens.size()) return false;
      nulName = tokens[(*next)++].nul;
    }
    if (!MarkNulStrings(child, text, tokens, next)) return false;
    if (nulName) cJSON_Delete(cJSON_DetachItemViaPointer(item, child));
    child = following;
  }
  return true;
}

}  // namespace detail

// Parses exactly `text` (no terminator needed); null when it is not JSON.
// Texts holding a NUL become raw items (see above). Every arrival of both
// connections is parsed here.
inline Json Parse(std::string_view text) {
  if (text.empty()) return nullptr;
  Json root(cJSON_ParseWithLength(text.data(), text.size()));
  if (!root) return nullptr;
  const std::vector<detail::StringToken> tokens = detail::NulStrings(text);
  size_t next = 0;
  // A tree that cannot be marked is not handed on half-checked.
  if (!tokens.empty() && !detail::MarkNulStrings(root.get(), text, tokens, &next)) return nullptr;
  return root;
}

// A message payload of `length` bytes (may be null or empty).
inline Json ParsePayload(const void *payload, int length) {
  if (!payload || length <= 0) return nullptr;
  return Parse(std::string_view(static_cast<const char *>(payload), static_cast<size_t>(length)));
}

// The indented and the compact print; null when the tree is null.
inline JsonText Print(const cJSON *json) { return JsonText(json ? cJSON_Print(json) : nullptr); }
inline JsonText PrintCompact(const cJSON *json) {
  return JsonText(json ? cJSON_PrintUnformatted(json) : nullptr);
}

// Prints a tree the way the library's builders hand requests over: the
// indented text (released with cJSON_free), the tree deleted.
inline char *PrintAndRelease(Json json) { return json ? cJSON_Print(json.get()) : nullptr; }
inline char *PrintAndRelease(cJSON *json) { return PrintAndRelease(Json(json)); }

// ---- Typed member reads ------------------------------------------------------
// A member of another kind counts as absent. Lookups are case-insensitive,
// as the JSON library's plain lookup is (answers are read that way
// throughout); `Exact` variants compare the name case-sensitively.

// The text of a string member, or null.
inline const char *Text(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}
inline const char *TextExact(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItemCaseSensitive(obj, name);
  return cJSON_IsString(v) ? v->valuestring : nullptr;
}

// The element itself when it is a string, else null.
inline const char *TextOf(const cJSON *item) {
  return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// The array or object member, or null.
inline cJSON *Array(const cJSON *obj, const char *name) {
  cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsArray(v) ? v : nullptr;
}
inline cJSON *Object(const cJSON *obj, const char *name) {
  cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsObject(v) ? v : nullptr;
}

// The number member, or null.
inline const cJSON *Number(const cJSON *obj, const char *name) {
  const cJSON *v = cJSON_GetObjectItem(obj, name);
  return cJSON_IsNumber(v) ? v : nullptr;
}

// Number of object elements of an array (other elements do not count).
inline int CountObjects(const cJSON *array) {
  int n = 0;
  for (const cJSON *e = array ? array->child : nullptr; e; e = e->next)
    if (cJSON_IsObject(e)) ++n;
  return n;
}

}  // namespace ttu::wire
