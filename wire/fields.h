// Members of a JSON object into a packed record by a table of offsets: each
// member present with the right kind is copied into its field, the others
// leave their field as it was. Fields are written by memcpy at their offset,
// so packed records of any alignment are safe.
#pragma once

#include <cjson/cJSON.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wire/numbers.h"
#include "wire/text.h"

namespace ttu::wire {

struct MemberField {
  const char *name;  // JSON member
  size_t offset;     // of the field in the record
  size_t width;      // 0: a 32-bit signed number; else a text field of width bytes
};

// A number member: range-checked (a value the field cannot hold is absent).
// A text member: copied bounded and always terminated.
template <size_t N>
void FillMembers(void *record, const cJSON *obj, const MemberField (&fields)[N]) {
  if (!record || !obj) return;
  char *base = static_cast<char *>(record);
  for (const MemberField &f : fields) {
    if (f.width == 0) {
      if (const auto v = Int32Member(obj, f.name)) {
        const int32_t value = *v;
        memcpy(base + f.offset, &value, sizeof value);
      }
    } else {
      const cJSON *v = cJSON_GetObjectItem(obj, f.name);
      if (cJSON_IsString(v)) CopyTerminated(base + f.offset, f.width, v->valuestring);
    }
  }
}

}  // namespace ttu::wire

// Table rows for a field whose JSON member has the field's own name.
#define TTU_INT_MEMBER(Type, field) ::ttu::wire::MemberField{#field, offsetof(Type, field), 0}
#define TTU_TEXT_MEMBER(Type, field) \
  ::ttu::wire::MemberField{#field, offsetof(Type, field), sizeof(Type::field)}
