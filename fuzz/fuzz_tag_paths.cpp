// Tag paths and the JSON path getters and setters: the input is a path, a
// NUL byte and a JSON text (parsed as arrivals are); without a NUL byte it
// is a path over a fixed tree. Every getter and setter runs on the node the
// path finds; a text got back is read whole.
#include <cstdint>
#include <cstring>
#include <string>

#include "ttuapp/osl.h"
#include "wire/json.h"

namespace {

volatile size_t g_seen;

constexpr const char *kTree =
    R"({"body":{"body":[{"x":1},{"y":"two"}]},"n":3,"arr":[10,20,30],"s":"t\u0000u"})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  const size_t nul = input.find('\0');
  const std::string path = input.substr(0, nul);
  ttu::wire::Json root =
      ttu::wire::Parse(nul == std::string::npos ? std::string(kTree) : input.substr(nul + 1));

  TagDef def;
  TagName2TagDef(path.c_str(), &def);
  g_seen = g_seen + static_cast<size_t>(def.levelCount);
  for (int i = 0; i < def.levelCount && i < TAG_MAX_LEVELS; ++i)
    g_seen = g_seen + strnlen(def.levels[i].name, TAG_NAME_LEN);

  const char *p = path.c_str();
  g_seen = g_seen + static_cast<size_t>(GetJsonArraySizeByHandleAndTag(root.get(), p));
  g_seen = g_seen + static_cast<size_t>(GetJsonIntByHandleAndTag(root.get(), p));
  g_seen = g_seen + static_cast<size_t>(GetJsonDoubleByHandleAndTag(root.get(), p) != 0.0);
  if (const char *text = GetJsonStringByHandleAndTag(root.get(), p)) g_seen = g_seen + strlen(text);
  SetJsonIntByHandleAndTag(root.get(), p, 7);
  SetJsonDoubleByHandleAndTag(root.get(), p, 0.5);
  SetJsonStringByHandleAndTag(root.get(), p, "text");
  if (const char *text = GetJsonStringByHandleAndTag(root.get(), p)) g_seen = g_seen + strlen(text);
  ttu::wire::JsonText printed = ttu::wire::PrintCompact(root.get());
  if (printed) g_seen = g_seen + strlen(printed.get());
  return 0;
}
