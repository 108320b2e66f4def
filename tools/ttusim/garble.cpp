// The garblings of the fault mode "garble", applied to a finished answer:
// member kinds changed, texts made over-long, arrays over every capacity,
// deep nesting, NULs and invalid UTF-8 inside texts, a root that is not an
// object, and payloads cut short or empty.
#include "garble.h"

#include <cstring>

#include "wire/json.h"

namespace ttusim {

namespace {

constexpr Garbling kTable[] = {
    {"kinds", "every top-level member but \"token\" of another kind"},
    {"leaves", "every text, number, boolean and null below the top level of another kind"},
    {"long", "every text but the token 100000 characters long"},
    {"wide", "every outermost array 100000 elements long (a small first element repeated)"},
    {"deep", "\"body\" wrapped in 900 levels of arrays"},
    {"nul", "\"\\u0000FAIL\" appended to every text but the token (\"OK\" -> \"OK\\u0000FAIL\")"},
    {"utf8", "invalid UTF-8 bytes (FF FE C0) appended to every text but the token"},
    {"root", "the answer wrapped in an array (the root is no object)"},
    {"truncated", "the printed answer cut in half (no JSON)"},
    {"empty", "an empty payload"},
};

constexpr size_t kRows = sizeof kTable / sizeof kTable[0];

// Sent in place of "\u0000": the JSON library cannot hold a NUL in a text.
constexpr const char *kNulMarker = "\x7fNUL\x7f";

bool IsToken(const cJSON *item, int depth) {
  return depth == 0 && item->string && strcmp(item->string, "token") == 0;
}

// A value of another kind standing for item.
cJSON *OtherKind(const cJSON *item) {
  if (cJSON_IsString(item)) return cJSON_CreateNumber(7);
  if (cJSON_IsNumber(item)) return cJSON_CreateString("7");
  if (cJSON_IsArray(item)) {
    cJSON *o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "x", 1);
    return o;
  }
  if (cJSON_IsObject(item)) {
    cJSON *a = cJSON_CreateArray();
    cJSON_AddItemToArray(a, cJSON_CreateNumber(1));
    return a;
  }
  return cJSON_CreateString("x");
}

// Replaces the children of parent (depth: parent's) by fn(child) where fn
// gives a replacement, recursing into containers that are kept.
template <class Fn>
void EachChild(cJSON *parent, int depth, Fn fn) {
  for (cJSON *c = parent ? parent->child : nullptr; c;) {
    cJSON *next = c->next;
    if (cJSON *r = fn(c, depth)) {
      if (c->string) {  // a member keeps its name
        const size_t n = strlen(c->string) + 1;
        r->string = static_cast<char *>(cJSON_malloc(n));
        if (r->string) memcpy(r->string, c->string, n);
      }
      cJSON_ReplaceItemViaPointer(parent, c, r);
    } else if (cJSON_IsArray(c) || cJSON_IsObject(c)) {
      EachChild(c, depth + 1, fn);
    }
    c = next;
  }
}

// Appends tail to every text but the token.
void AppendToTexts(cJSON *root, const std::string &tail) {
  EachChild(root, 0, [&](cJSON *c, int depth) -> cJSON * {
    if (!cJSON_IsString(c) || IsToken(c, depth)) return nullptr;
    return cJSON_CreateString((std::string(c->valuestring) + tail).c_str());
  });
}

std::string Printed(const cJSON *json) {
  ttu::wire::JsonText text = ttu::wire::PrintCompact(json);
  return text ? std::string(text.get()) : std::string();
}

// The element a wide array is padded with: its first element when that is
// small, else an empty one of the same kind (the payload stays a few MB).
cJSON *Padding(const cJSON *first) {
  if (!first) return cJSON_CreateString("x");
  if (Printed(first).size() <= 64) return cJSON_Duplicate(first, 1);
  if (cJSON_IsObject(first)) return cJSON_CreateObject();
  if (cJSON_IsArray(first)) return cJSON_CreateArray();
  return cJSON_CreateString("x");
}

void Widen(cJSON *node) {
  for (cJSON *c = node ? node->child : nullptr; c; c = c->next) {
    if (cJSON_IsArray(c)) {
      ttu::wire::Json pad(Padding(c->child));
      for (size_t n = static_cast<size_t>(cJSON_GetArraySize(c)); n < kGarbleWideArray; ++n)
        cJSON_AddItemToArray(c, cJSON_Duplicate(pad.get(), 1));
    } else if (cJSON_IsObject(c)) {
      Widen(c);
    }
  }
}

}  // namespace

const Garbling *Garblings() { return kTable; }
size_t GarblingCount() { return kRows; }

size_t GarblingIndex(std::string_view name) {
  for (size_t i = 0; i < kRows; ++i)
    if (name == kTable[i].name) return i;
  return kRows;
}

std::string GarbleJson(const cJSON *answer, size_t which) {
  ttu::wire::Json copy(cJSON_Duplicate(answer, 1));
  cJSON *root = copy.get();
  const std::string name = which < kRows ? kTable[which].name : "";
  if (name == "kinds") {
    EachChild(root, 0, [](cJSON *c, int depth) -> cJSON * {
      return depth == 0 && !IsToken(c, depth) ? OtherKind(c) : nullptr;
    });
  } else if (name == "leaves") {
    for (cJSON *c = root->child; c; c = c->next)
      EachChild(c, 1, [](cJSON *leaf, int) -> cJSON * {
        return cJSON_IsArray(leaf) || cJSON_IsObject(leaf) ? nullptr : OtherKind(leaf);
      });
  } else if (name == "long") {
    EachChild(root, 0, [](cJSON *c, int depth) -> cJSON * {
      if (!cJSON_IsString(c) || IsToken(c, depth)) return nullptr;
      return cJSON_CreateString(std::string(kGarbleLongText, 'L').c_str());
    });
  } else if (name == "wide") {
    Widen(root);
  } else if (name == "deep") {
    cJSON *inner = cJSON_DetachItemFromObjectCaseSensitive(root, "body");
    if (!inner) inner = cJSON_CreateArray();
    for (int i = 0; i < kGarbleDepth; ++i) {
      cJSON *outer = cJSON_CreateArray();
      cJSON_AddItemToArray(outer, inner);
      inner = outer;
    }
    cJSON_AddItemToObject(root, "body", inner);
  } else if (name == "nul") {
    AppendToTexts(root, std::string(kNulMarker) + "FAIL");
    std::string text = Printed(root);
    for (size_t at; (at = text.find(kNulMarker)) != std::string::npos;)
      text.replace(at, strlen(kNulMarker), "\\u0000");
    return text;
  } else if (name == "utf8") {
    AppendToTexts(root, "\xff\xfe\xc0");
  } else if (name == "root") {
    cJSON *array = cJSON_CreateArray();
    cJSON_AddItemToArray(array, copy.release());
    copy.reset(array);
    root = array;
  } else if (name == "truncated") {
    const std::string text = Printed(root);
    return text.substr(0, text.size() / 2);
  } else if (name == "empty") {
    return std::string();
  }
  return Printed(root);
}

std::string GarbleAxdr(const std::string &frame, size_t which) {
  constexpr size_t kHeader = 29, kLengthAt = 28;
  const std::string name = which < kRows ? kTable[which].name : "";
  if (name == "truncated") return frame.substr(0, frame.size() / 2);
  if (name == "empty") return std::string();
  std::string out = frame;
  if (name == "long" || name == "wide") {
    if (out.size() > kLengthAt) out[kLengthAt] = static_cast<char>(0xFF);
    out.append(kGarbleWideArray, '\x5A');
    return out;
  }
  for (size_t i = kHeader; i < out.size(); ++i) out[i] = static_cast<char>(~out[i]);
  return out;
}

}  // namespace ttusim
