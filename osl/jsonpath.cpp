// Dotted JSON tag paths with array indexes ("body.body[0]"): the parser,
// the lookup and the get/set family that reads or writes the node found.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "ttuapp/osl.h"

namespace {

constexpr int kDigitBuffer = 64;  // index digits: 63 and the terminator

// Parses path into def. Returns false when the path exceeds the record's
// limits (more than TAG_MAX_LEVELS levels, a name of TAG_NAME_LEN characters
// or more, more than 63 index digits); what was stored then stays within
// the record and the path counts as not found.
bool ParseTagPath(const char *path, TagDef *def) {
  std::memset(def, 0, sizeof *def);
  char digits[kDigitBuffer] = {};
  int digitPos = 0;
  int namePos = 0;
  int level = 0;
  bool inBrackets = false;
  bool fits = true;

  for (const char *p = path ? path : ""; *p != '\0'; ++p) {
    const char c = *p;
    if (c == '.') {
      namePos = 0;
      if (level < TAG_MAX_LEVELS) {
        ++level;
      } else {
        fits = false;
      }
      continue;
    }
    if (level >= TAG_MAX_LEVELS) {  // a character of a ninth level
      fits = false;
      continue;
    }
    TagLevel &current = def->levels[level];
    if (c == '[') {
      current.isArray = 1;
      inBrackets = true;
    } else if (c == ']') {
      errno = 0;
      const long long value = std::strtoll(digits, nullptr, 10);
      if (errno == ERANGE || value > INT_MAX || value < INT_MIN) {
        current.index = value < 0 ? INT_MIN : INT_MAX;
      } else {
        current.index = static_cast<int32_t>(value);
      }
      inBrackets = false;
      std::memset(digits, 0, sizeof digits);
      digitPos = 0;
    } else if (inBrackets) {
      if (digitPos < kDigitBuffer - 1) {
        digits[digitPos++] = c;
      } else {
        fits = false;
      }
    } else {
      if (namePos < TAG_NAME_LEN - 1) {
        current.name[namePos++] = c;
      } else {
        fits = false;
      }
    }
  }
  if (namePos != 0) {
    if (level < TAG_MAX_LEVELS) {
      ++level;
    } else {
      fits = false;
    }
  }
  def->levelCount = level;
  return fits;
}

const char kEmptyText[] = "";

}  // namespace

extern "C" {

void TagName2TagDef(const char *path, TagDef *def) { ParseTagPath(path, def); }

cJSON *FindJsonByTag(cJSON *root, const char *path) {
  if (!root) return nullptr;
  TagDef def;
  if (!ParseTagPath(path, &def)) return nullptr;
  cJSON *node = root;
  for (int i = 0; i < def.levelCount && node; ++i) {
    const TagLevel &level = def.levels[i];
    cJSON *member = cJSON_GetObjectItem(node, level.name);
    node = (level.isArray && member) ? cJSON_GetArrayItem(member, level.index) : member;
  }
  return node;
}

int GetJsonArraySizeByHandleAndTag(cJSON *root, const char *path) {
  cJSON *node = FindJsonByTag(root, path);
  return node ? cJSON_GetArraySize(node) : 0;
}

int GetJsonIntByHandleAndTag(cJSON *root, const char *path) {
  cJSON *node = FindJsonByTag(root, path);
  return node ? node->valueint : 0;
}

double GetJsonDoubleByHandleAndTag(cJSON *root, const char *path) {
  cJSON *node = FindJsonByTag(root, path);
  return node ? node->valuedouble : 0.0;
}

// A node of another kind holds no string: null (also for a text that held
// a NUL, which parses as a raw item).
const char *GetJsonStringByHandleAndTag(cJSON *root, const char *path) {
  cJSON *node = FindJsonByTag(root, path);
  if (!node) return kEmptyText;
  return cJSON_IsString(node) ? node->valuestring : nullptr;
}

// The setters touch one field of an existing node and never its kind.
int SetJsonIntByHandleAndTag(cJSON *root, const char *path, int value) {
  cJSON *node = FindJsonByTag(root, path);
  if (!node) return 0;
  node->valueint = value;
  return 1;
}

int SetJsonDoubleByHandleAndTag(cJSON *root, const char *path, double value) {
  cJSON *node = FindJsonByTag(root, path);
  if (!node) return 0;
  node->valuedouble = value;
  return 1;
}

// The copy comes from the JSON library's allocator so cJSON_Delete frees it.
// A null text or a failed allocation leaves the node as it was and gives 0.
int SetJsonStringByHandleAndTag(cJSON *root, const char *path, const char *value) {
  cJSON *node = FindJsonByTag(root, path);
  if (!node || !value) return 0;
  const size_t size = std::strlen(value) + 1;
  char *copy = static_cast<char *>(cJSON_malloc(size));
  if (!copy) return 0;
  std::memcpy(copy, value, size);
  if (node->valuestring) cJSON_free(node->valuestring);
  node->valuestring = copy;
  return 1;
}

}  // extern "C"
