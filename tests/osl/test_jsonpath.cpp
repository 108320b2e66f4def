// JSON tag paths: the parser, lookups, limits of the path record, and the
// get/set family.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ttuapp/osl.h"
#include "wire/json.h"

namespace {

using ttu::wire::Json;

// The returned Json owns the tree, and pointers found in it are valid only while it lives. EXPECT
// is used because ASSERT cannot stand in a function that returns a value.
Json Parse(const char *text) {
  Json j(cJSON_Parse(text));
  EXPECT_NE(j, nullptr) << text;
  return j;
}

// A TagDef with guard bytes on both sides, to see writes outside the record.
struct GuardedDef {
  // Tests fill the whole struct with 0xA5 before parsing into def, so a write up to 64 bytes
  // outside the record shows as a changed guard byte.
  unsigned char before[64];
  TagDef def;
  unsigned char after[64];
};

struct Level {
  std::string name;
  int index;
  // Tells "body" from "body[0]": both have index 0, and only the second has isArray set.
  int isArray;
};

// Compares the levels the parser stored, and the unused ones behind them, with the expected list.
// An ASSERT here ends only this helper, and the trace adds the path to each failure message.
void ExpectLevels(const char *path, std::initializer_list<Level> levels) {
  TagDef def;
  memset(&def, 0x55, sizeof def);  // parsing clears the record first
  TagName2TagDef(path, &def);
  SCOPED_TRACE(path);
  // int{} makes a plain int copy that the macro can bind to and print as a number.
  ASSERT_EQ(int{def.levelCount}, static_cast<int>(levels.size()));
  int i = 0;
  for (const Level &l : levels) {
    EXPECT_EQ(std::string(def.levels[i].name), l.name) << "level " << i;
    EXPECT_EQ(int{def.levels[i].index}, l.index) << "level " << i;
    EXPECT_EQ(def.levels[i].isArray, l.isArray) << "level " << i;
    ++i;
  }
  // The level after the last one may hold a bracketed index ("[3]"); the
  // rest stay cleared.
  for (++i; i < TAG_MAX_LEVELS; ++i) {
    EXPECT_EQ(def.levels[i].name[0], '\0');
    EXPECT_EQ(int{def.levels[i].index}, 0);
    EXPECT_EQ(def.levels[i].isArray, 0);
  }
}

TEST(JsonPathTest, Grammar) {
  ExpectLevels("body.body[0]", {{"body", 0, 0}, {"body", 0, 1}});
  ExpectLevels("[3]", {});
  TagDef def;
  // def is uninitialised here, which is enough because parsing clears the record before it fills
  // it.
  TagName2TagDef("[3]", &def);
  EXPECT_EQ(def.levels[0].name[0], '\0');
  EXPECT_EQ(int{def.levels[0].index}, 3);
  ExpectLevels("", {});
  ExpectLevels("a.b", {{"a", 0, 0}, {"b", 0, 0}});
  // A trailing dot adds no level, while the doubled dot in the next case adds one with an empty
  // name.
  ExpectLevels("a.", {{"a", 0, 0}});
  ExpectLevels("a..b", {{"a", 0, 0}, {"", 0, 0}, {"b", 0, 0}});
  ExpectLevels("a[2].b", {{"a", 2, 1}, {"b", 0, 0}});
  ExpectLevels("x[12]", {{"x", 12, 1}});
  ExpectLevels("x[abc]", {{"x", 0, 1}});  // the index text is not validated
  // The parser keeps a negative index as written; refusing it is left to the lookup, which finds
  // nothing for "arr[-1]".
  ExpectLevels("x[-1]", {{"x", -1, 1}});
  // A second bracket overwrites the index of the same level instead of opening a new one, so an
  // array directly inside an array cannot be reached with this form.
  ExpectLevels("x[1][2]", {{"x", 2, 1}});
}

TEST(JsonPathTest, Lookup) {
  Json root = Parse(R"({"body":{"body":[{"x":1},{"y":"two"}]},"n":3,"arr":[10,20,30]})");
  // The path goes to the member body of the root, then to the array of the same name inside it,
  // its element 0 and that element's x. The result points into the tree and must not be deleted on
  // its own.
  cJSON *x = FindJsonByTag(root.get(), "body.body[0].x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->valueint, 1);
  EXPECT_STREQ(FindJsonByTag(root.get(), "body.body[1].y")->valuestring, "two");
  EXPECT_EQ(FindJsonByTag(root.get(), "arr[2]")->valueint, 30);
  // Neither "[3]" nor "" yields a level, so the lookup takes no step and ends at the root. The
  // index of "[3]" has no effect.
  EXPECT_EQ(FindJsonByTag(root.get(), "[3]"), root.get());
  EXPECT_EQ(FindJsonByTag(root.get(), ""), root.get());

  // Among these, "arr[3]" is one past the end, "n.deeper" steps into a number, and "body..body"
  // asks for a member with an empty name.
  const char *missing[] = {"body.body[2]", "body.nope", "nope", "arr[3]", "arr[-1]",
                           "n.deeper",     "body..body", "body.body[0].x.y"};
  for (const char *path : missing) EXPECT_EQ(FindJsonByTag(root.get(), path), nullptr) << path;
  EXPECT_EQ(FindJsonByTag(nullptr, "body"), nullptr);
  EXPECT_EQ(FindJsonByTag(nullptr, ""), nullptr);
}

// Chain(3) is "k0.k1.k2".
std::string Chain(int levels) {
  std::string path;
  for (int i = 0; i < levels; ++i) path += (i ? ".k" : "k") + std::to_string(i);
  return path;
}

// Wraps the leaf from the inside out: NestedJson(2, "7") is {"k0":{"k1":7}}. A Chain with fewer
// levels than the document ends at an object, one with the same number at the leaf.
std::string NestedJson(int levels, const std::string &leaf) {
  std::string json = leaf;
  for (int i = levels - 1; i >= 0; --i) json = "{\"k" + std::to_string(i) + "\":" + json + "}";
  return json;
}

TEST(JsonPathTest, NameLengthLimit) {
  const std::string name63(63, 'n'), name64(64, 'n'), name200(200, 'n');
  // All three names exist as keys, so a failed lookup below comes from the length limit and not
  // from a missing member.
  Json root = Parse(("{\"" + name63 + "\":1,\"" + name64 + "\":2,\"" + name200 + "\":3}").c_str());

  cJSON *found = FindJsonByTag(root.get(), name63.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->valueint, 1);
  // Cut to 63 characters this name would equal name63 and find the value 1. The lookup has to
  // refuse a name that is too long, not search for its cut form.
  EXPECT_EQ(FindJsonByTag(root.get(), name64.c_str()), nullptr);
  EXPECT_EQ(FindJsonByTag(root.get(), name200.c_str()), nullptr);
  EXPECT_EQ(FindJsonByTag(root.get(), ("a." + name200 + ".b").c_str()), nullptr);

  GuardedDef g;
  memset(&g, 0xA5, sizeof g);
  TagName2TagDef((name200 + "." + name200).c_str(), &g.def);
  for (unsigned char b : g.before) ASSERT_EQ(b, 0xA5);
  for (unsigned char b : g.after) ASSERT_EQ(b, 0xA5);
  EXPECT_EQ(int{g.def.levelCount}, 2);
  // strnlen stops at TAG_NAME_LEN, so a name without a terminator fails the check without the scan
  // running on.
  EXPECT_EQ(strnlen(g.def.levels[0].name, TAG_NAME_LEN), 63u);  // cut and terminated
  EXPECT_EQ(strnlen(g.def.levels[1].name, TAG_NAME_LEN), 63u);
}

TEST(JsonPathTest, LevelLimit) {
  // The document is deeper than the limit, so the null results for 9 and 12 levels come from the
  // path record, not from the data.
  Json root = Parse(NestedJson(12, "7").c_str());
  EXPECT_NE(FindJsonByTag(root.get(), Chain(8).c_str()), nullptr);
  EXPECT_EQ(FindJsonByTag(root.get(), Chain(9).c_str()), nullptr);
  EXPECT_EQ(FindJsonByTag(root.get(), Chain(12).c_str()), nullptr);
  EXPECT_NE(FindJsonByTag(root.get(), (Chain(8) + ".").c_str()), nullptr);  // trailing dot adds nothing
  // The first dot ends the eighth level and the second would open a ninth with an empty name, so
  // the path is refused.
  EXPECT_EQ(FindJsonByTag(root.get(), (Chain(8) + "..").c_str()), nullptr);
  EXPECT_EQ(FindJsonByTag(root.get(), (Chain(8) + ".[0]").c_str()), nullptr);

  Json deep = Parse(NestedJson(9, "7").c_str());
  // The leaf 7 does exist nine levels down. The getter gives its default of 0 and not a value from
  // a path cut to eight levels.
  EXPECT_EQ(GetJsonIntByHandleAndTag(deep.get(), Chain(9).c_str()), 0);

  GuardedDef g;
  memset(&g, 0xA5, sizeof g);
  // The bracket comes after far more names than the record holds; an index stored at the running
  // level would land behind the last entry.
  const std::string many = Chain(40) + "[5]";
  TagName2TagDef(many.c_str(), &g.def);
  for (unsigned char b : g.before) ASSERT_EQ(b, 0xA5);
  for (unsigned char b : g.after) ASSERT_EQ(b, 0xA5);
  EXPECT_EQ(int{g.def.levelCount}, TAG_MAX_LEVELS);
  EXPECT_STREQ(g.def.levels[7].name, "k7");
}

TEST(JsonPathTest, IndexDigitLimit) {
  Json root = Parse(R"({"a":[1,2,3]})");
  // 62 zeros and a 2 are 63 digits with the value 2, which selects the third element, 3. One more
  // zero keeps the value but is refused: the limit is on the digits, not on the number.
  const std::string digits63 = std::string(62, '0') + "2";
  const std::string digits64 = std::string(63, '0') + "2";
  EXPECT_EQ(GetJsonIntByHandleAndTag(root.get(), ("a[" + digits63 + "]").c_str()), 3);
  EXPECT_EQ(FindJsonByTag(root.get(), ("a[" + digits64 + "]").c_str()), nullptr);
  EXPECT_EQ(FindJsonByTag(root.get(), ("a[" + std::string(5000, '1') + "]").c_str()), nullptr);
  // Within the digit limit but too large for an int; it must not wrap round to an index that
  // exists.
  EXPECT_EQ(FindJsonByTag(root.get(), "a[99999999999999999999]"), nullptr);  // huge but 20 digits

  GuardedDef g;
  memset(&g, 0xA5, sizeof g);
  TagName2TagDef(("a[" + std::string(5000, '9') + "]").c_str(), &g.def);
  for (unsigned char b : g.before) ASSERT_EQ(b, 0xA5);
  for (unsigned char b : g.after) ASSERT_EQ(b, 0xA5);
  EXPECT_EQ(int{g.def.levelCount}, 1);
  EXPECT_EQ(g.def.levels[0].isArray, 1);
}

TEST(JsonPathTest, Getters) {
  Json root = Parse(R"({"s":"text","n":2.5,"i":42,"arr":[1,2,3,4],"obj":{"a":1,"b":2},"z":null})");
  struct SizeCase {
    const char *path;
    int size;
  } sizes[] = {{"arr", 4}, {"obj", 2}, {"i", 0}, {"missing", 0}, {"", 6}};
  // An object counts its members, a scalar or a missing path gives 0, and the empty path counts
  // the six members of the root.
  for (const auto &c : sizes) EXPECT_EQ(GetJsonArraySizeByHandleAndTag(root.get(), c.path), c.size) << c.path;

  EXPECT_EQ(GetJsonIntByHandleAndTag(root.get(), "i"), 42);
  EXPECT_EQ(GetJsonIntByHandleAndTag(root.get(), "arr[3]"), 4);
  EXPECT_EQ(GetJsonIntByHandleAndTag(root.get(), "missing"), 0);
  EXPECT_DOUBLE_EQ(GetJsonDoubleByHandleAndTag(root.get(), "n"), 2.5);
  EXPECT_DOUBLE_EQ(GetJsonDoubleByHandleAndTag(root.get(), "arr[9]"), 0.0);

  EXPECT_STREQ(GetJsonStringByHandleAndTag(root.get(), "s"), "text");
  // A missing path, or a null root, gives an empty string that can be used directly. A node that
  // exists but holds no string gives null, so callers still have to check for it.
  const char *missing = GetJsonStringByHandleAndTag(root.get(), "nope.deeper");
  ASSERT_NE(missing, nullptr);
  EXPECT_STREQ(missing, "");
  EXPECT_EQ(GetJsonStringByHandleAndTag(root.get(), "i"), nullptr);  // found, holds no string
  EXPECT_STREQ(GetJsonStringByHandleAndTag(nullptr, "s"), "");
}

TEST(JsonPathTest, SettersChangeOneFieldOfExistingNodes) {
  Json root = Parse(R"({"a":1,"b":{"list":[{"s":"old"}]},"d":2.5})");

  EXPECT_EQ(SetJsonIntByHandleAndTag(root.get(), "a", 5), 1);
  EXPECT_EQ(GetJsonIntByHandleAndTag(root.get(), "a"), 5);
  // The int setter changes valueint alone, and valuedouble keeps the parsed 1.0. A value has to be
  // read with the getter that matches its setter.
  EXPECT_DOUBLE_EQ(GetJsonDoubleByHandleAndTag(root.get(), "a"), 1.0);
  EXPECT_TRUE(cJSON_IsNumber(FindJsonByTag(root.get(), "a")));

  EXPECT_EQ(SetJsonDoubleByHandleAndTag(root.get(), "d", 7.25), 1);
  EXPECT_DOUBLE_EQ(GetJsonDoubleByHandleAndTag(root.get(), "d"), 7.25);
  // Still the 2 that parsing took from 2.5; setting 7.25 did not touch the integer.
  EXPECT_EQ(GetJsonIntByHandleAndTag(root.get(), "d"), 2);

  // The new text does not fit in the space of "old", so the setter cannot simply copy over the
  // previous string.
  EXPECT_EQ(SetJsonStringByHandleAndTag(root.get(), "b.list[0].s", "a much longer new value"), 1);
  EXPECT_STREQ(GetJsonStringByHandleAndTag(root.get(), "b.list[0].s"), "a much longer new value");
  EXPECT_EQ(SetJsonStringByHandleAndTag(root.get(), "b.list[0].s", ""), 1);
  EXPECT_STREQ(GetJsonStringByHandleAndTag(root.get(), "b.list[0].s"), "");

  // A printed copy from before the failing calls. Comparing it with one made afterwards shows that
  // a setter returning 0 changed no printed value and added no node.
  char *before = cJSON_PrintUnformatted(root.get());
  const std::string longName(64, 'a');
  EXPECT_EQ(SetJsonStringByHandleAndTag(root.get(), "missing", "x"), 0);
  EXPECT_EQ(SetJsonIntByHandleAndTag(root.get(), "b.list[1]", 3), 0);
  EXPECT_EQ(SetJsonDoubleByHandleAndTag(root.get(), "b.nope", 1.5), 0);
  EXPECT_EQ(SetJsonIntByHandleAndTag(root.get(), longName.c_str(), 3), 0);
  EXPECT_EQ(SetJsonIntByHandleAndTag(root.get(), Chain(9).c_str(), 3), 0);
  EXPECT_EQ(SetJsonStringByHandleAndTag(root.get(), ("a[" + std::string(64, '0') + "]").c_str(), "x"), 0);
  EXPECT_EQ(SetJsonIntByHandleAndTag(nullptr, "a", 1), 0);
  char *after = cJSON_PrintUnformatted(root.get());
  EXPECT_STREQ(before, after);
  EXPECT_EQ(cJSON_GetObjectItem(root.get(), "missing"), nullptr);
  // cJSON allocated the printed text, so it goes back through cJSON_free.
  cJSON_free(before);
  cJSON_free(after);
}

}  // namespace
